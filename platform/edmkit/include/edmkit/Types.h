/* The data manager's C types, primitive type codes and error codes, shared by every part of its API. */
#pragma once

#include <stddef.h>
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
typedef int32_t SdaiInteger;
typedef double SdaiReal;
typedef int32_t SdaiBoolean; /* 0 false, nonzero true */
typedef char* SdaiString;    /* texts handed out belong to the caller: release with edmiFree */

/* The installed error handler: called with the code of every failed call, before the call returns its
   neutral answer. It may throw (C++) or longjmp out; the data manager's state is consistent at that point. */
typedef void (*SdaiErrorHandler)(EdmiError code);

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

/* Kinds of aggregates (edmiCreateScratchAggr). A set and a unique set (the collecting set of extents)
   keep each member once; lists and bags keep duplicates. */
enum SdaiAggrKind {
    sdaiLIST_KIND = 0,
    sdaiBAG_KIND = 1,
    sdaiSET_KIND = 2,
    sdaiUNIQUE_SET_KIND = 3,
    sdaiARRAY_KIND = 4
};

/* A select value as the data manager passes it: the value with its type code and, when the value came
   through a defined type, a type path of one entry (that type's id). Field order is fixed; the value is
   pointer-wide. A text value (codes 4, 5, 6) handed out in it belongs to the caller (edmiFree). When the
   data manager fills a record whose typePath is not null it writes the type id there; otherwise it points
   typePath at its own copy, valid until the value is changed. */
typedef union SdaiSelectValue {
    SdaiInteger intVal;   /* codes 0, 2, 3 */
    SdaiReal realVal;     /* codes 1, 18 */
    char* stringVal;      /* codes 4, 5, 6 */
    SdaiInstance instVal; /* code 8 */
    SdaiAggr aggrVal;     /* code 9 */
    void* pointer;
} SdaiSelectValue;

typedef struct SdaiSelect {
    int32_t nTypes;        /* entries of the type path: 0 or 1 */
    int32_t type;          /* type code of the value (enum SdaiPrimitiveType); 21: no value */
    SdaiId* typePath;      /* the defined type of the value (or, for an instance, its entity) */
    SdaiSelectValue value;
} SdaiSelect;

/* Access modes of repositories and models. */
enum SdaiAccessMode { sdaiRO = 0, sdaiRW = 1 };

/* Error codes. edmiGetErrorText has a text for each. */
enum EdmiErrorCode {
    edmiOK = 0,
    edmiE_NOT_FOUND = 4,          /* repository, model or object not found */
    edmiE_BAD_PARAMETER = 12,     /* a required argument is missing or out of range */
    edmiE_NOT_OPEN = 13,          /* the database, session, repository or model is not open */
    edmiE_WRONG_TYPE = 14,        /* the value is of another type than the call asks or the attribute allows */
    edmiE_READ_ONLY = 15,         /* the model or aggregate may not be changed */
    edmiE_ALREADY_EXISTS = 16,    /* a repository, model or database of that name exists */
    edmiE_INDEX_RANGE = 17,       /* an aggregate index outside its members */
    edmiE_NO_CURRENT_MEMBER = 18, /* the iterator stands before the first or after the last member */
    edmiE_CORRUPT = 19,           /* stored data failed its checks */
    edmiE_IO = 20,                /* a file or folder could not be read or written */
    edmiE_NOT_EXPLICIT = 22,      /* derived and inverse attributes cannot be written */
    edmiE_ABSTRACT = 23,          /* an abstract entity has no instances of its own */
    edmiE_SCHEMA = 24,            /* the schema is not known or fails to compile */
    edmiE_STEP_SYNTAX = 25,       /* a STEP physical file is malformed */
    edmiE_VALUE_UNSET = 26,       /* the attribute or member holds no value */
    edmiE_NOT_SUPPORTED = 27,     /* the call is not available in this data manager */
    /* 28: ifcXML syntax (sdai_xml.h); 11301 to 11303: model server failures (sdai_server.h) */
    edmiE_DB_ALREADY_OPEN = 11053,
    edmiE_OTHER_DB_OPEN = 11054,  /* another database is open; close it first */
    edmiE_WRONG_PASSWORD = 11141,
    edmiE_INSTANCE_REFERENCED = 11161, /* deletion refused: other instances refer to it */
    edmiE_DB_VERSION = 11178      /* the database was written by another version */
};

/* The database version this data manager writes and accepts unless changed for tests. */
#define EDMI_DATABASE_VERSION 5100
/* The size of the text buffer that sdaiGetAggrByIndex fills for a string member. */
#define EDMI_STRING_BUFFER_SIZE 512

#ifdef __cplusplus
}
static_assert(sizeof(SdaiSelect) == 8 + 2 * sizeof(void*) && offsetof(SdaiSelect, typePath) == 8 &&
                  offsetof(SdaiSelect, value) == 8 + sizeof(void*),
              "the select record keeps its field order with pointer-wide fields");
#endif
