/* Values no file can hold, and instances left out of a model.

   The STEP and ifcXML writers refuse a model that holds an infinite or NaN real (sdai_file.h, sdai_xml.h) as a
   whole. These calls let a caller find such values before it writes, see who uses the instances that hold them,
   and leave instances out cleanly. Conventions as in sdai_model.h. */
#pragma once

#include "edmkit/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Leaves the instance out of its model: removes the references to it and deletes it as edmiDeepDeleteInstance
   does; an instance that referred to it and is then left without a required value (an unset attribute that is
   not optional, an aggregate below its lower bound) is left out the same way. */
EdmiError edmiLeaveOutInstance(SdaiInstance instance);
/* The instances that refer to the instance, each once, in creation order: their number into *count and the
   first `capacity` of them into `users`. 12 for a missing instance or count, or users missing for a capacity. */
EdmiError edmiGetInstanceUsers(SdaiInstance instance, SdaiInteger capacity, SdaiInstance* users, SdaiInteger* count);
/* The instances of an open model that hold an infinite or NaN real (in an attribute, an aggregate member at any
   depth or a select value), which neither STEP nor ifcXML can write, in creation order: their number into
   *count and the first `capacity` of them into `instances`. One pass over the model's values. */
EdmiError edmiGetNonFiniteInstances(SdaiModel model, SdaiInteger capacity, SdaiInstance* instances,
                                    SdaiInteger* count);
#ifdef __cplusplus
}
#endif
