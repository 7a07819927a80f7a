/* The data manager's memory: the code of a call that could not have the memory it needed.

   The STEP and ifcXML reads and writes (sdai_file.h, sdai_xml.h) answer edmiE_OUT_OF_MEMORY, with a text
   saying "out of memory", when the system refuses memory to a model, or when the models of the process would
   pass the limit that the environment variable EDMKIT_MEMORY_LIMIT_MB sets (whole megabytes; unset, empty or 0:
   no limit). A failed read leaves the models as they were, a failed write the target file. Other calls let the
   refusal through as std::bad_alloc. */
#pragma once

#include "edmkit/Types.h"

/* The system, or the data manager's memory limit, refused the memory a call needed. */
#define edmiE_OUT_OF_MEMORY 29
