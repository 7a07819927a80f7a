/* The data manager's C API: SDAI calls (sdai...) and the toolkit's own calls (edmi...). Each area of the
   API has its own header; this one gathers those that exist. Ownership: texts and buffers handed out by
   a call belong to the caller and are released with edmiFree. */
#pragma once

#include "edmkit/Types.h"

#if __has_include("edmkit/sdai_schema.h")
#include "edmkit/sdai_schema.h" /* schema compilation and the dictionary */
#endif
#if __has_include("edmkit/sdai_model.h")
#include "edmkit/sdai_model.h" /* databases, sessions, repositories, models, instances, aggregates, errors */
#endif
#if __has_include("edmkit/sdai_file.h")
#include "edmkit/sdai_file.h" /* STEP physical files */
#endif
#if __has_include("edmkit/sdai_xml.h")
#include "edmkit/sdai_xml.h" /* ifcXML */
#endif
#if __has_include("edmkit/sdai_server.h")
#include "edmkit/sdai_server.h" /* the model server */
#endif
