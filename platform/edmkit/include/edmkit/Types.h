/* The data manager's C types, primitive type codes and error codes, shared by every part of its API. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every object of the data manager (database objects, repositories, models, schemas, entity and attribute
   definitions, defined types, instances, aggregates, iterators, sessions) has a 32-bit id, unique in the
   process and never reused; 0 is no object. */
typedef uint32_t SdaiId;
typedef SdaiId SdaiSession;
typedef SdaiId SdaiRepository;
typedef SdaiId SdaiModel;
typedef SdaiId SdaiSchema;
typedef SdaiId SdaiEntity;
typedef SdaiId SdaiAttr;
typedef SdaiId SdaiDefinedType;
typedef SdaiId SdaiInstance;
typedef SdaiId SdaiAggr;
typedef SdaiId SdaiIterator;
typedef int32_t EdmiError; /* 0 success, else one of the codes below */

/* Primitive type codes of attribute values and aggregate members. */
enum SdaiPrimitiveType {
    sdaiINTEGER = 0,
    sdaiREAL = 1,
    sdaiBOOLEAN = 2,
    sdaiLOGICAL = 3,
    sdaiSTRING = 4,
    sdaiBINARY = 5,
    sdaiENUMERATION = 6,
    sdaiWORD = 7, /* read only, as a 32-bit word */
    sdaiINSTANCE = 8,
    sdaiAGGR = 9,
    sdaiADB = 10, /* a select value, as the tagged record */
    sdaiREAL8 = 18,
    sdaiUNSET = 21
};

/* Three-valued answers of tests. */
enum SdaiLogicalValue { sdaiFALSE = 0, sdaiUNKNOWN = 1, sdaiTRUE = 2 };

/* Access modes of repositories and models. */
enum SdaiAccessMode { sdaiRO = 0, sdaiRW = 1 };

/* Error codes. edmiGetErrorText has a text for each. */
enum EdmiErrorCode {
    edmiOK = 0,
    edmiE_NOT_FOUND = 4,          /* repository, model or object not found */
    edmiE_BAD_PARAMETER = 12,     /* a required argument is missing or out of range */
    edmiE_VALUE_UNSET = 26,       /* the attribute or member holds no value */
    edmiE_DB_ALREADY_OPEN = 11053,
    edmiE_WRONG_PASSWORD = 11141,
    edmiE_INSTANCE_REFERENCED = 11161, /* deletion refused: other instances refer to it */
    edmiE_DB_VERSION = 11178      /* the database was written by another version */
};

#ifdef __cplusplus
}
#endif
