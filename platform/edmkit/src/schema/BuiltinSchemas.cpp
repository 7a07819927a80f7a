// The EXPRESS texts built into the toolkit: the STEP header section schema and the schema of the system model.
#include "schema/Schema.h"

namespace edmkit {

// The header section of an exchange structure (ISO 10303-21). The add-on reads and writes file_name's
// organisation and authorisation under these spellings, where the standard writes them with a "z"; an
// exchange structure carries its header by position, so the spelling never reaches a file.
std::string_view HeaderSectionSchemaText() {
    return R"EXPRESS(SCHEMA header_section_schema;

TYPE time_stamp_text = STRING(256);
END_TYPE;

TYPE schema_name = STRING(1024);
END_TYPE;

TYPE context_name = STRING;
END_TYPE;

TYPE exchange_structure_identifier = STRING;
END_TYPE;

TYPE language_name = exchange_structure_identifier;
END_TYPE;

TYPE section_name = exchange_structure_identifier;
END_TYPE;

ENTITY file_description;
  description : LIST [1:?] OF STRING(256);
  implementation_level : STRING(256);
END_ENTITY;

ENTITY file_name;
  name : STRING(256);
  time_stamp : time_stamp_text;
  author : LIST [1:?] OF STRING(256);
  organisation : LIST [1:?] OF STRING(256);
  preprocessor_version : STRING(256);
  originating_system : STRING(256);
  authorisation : STRING(256);
END_ENTITY;

ENTITY file_schema;
  schema_identifiers : LIST [1:?] OF UNIQUE schema_name;
END_ENTITY;

ENTITY file_population;
  governing_schema : schema_name;
  determination_method : exchange_structure_identifier;
  governed_sections : OPTIONAL SET [1:?] OF section_name;
END_ENTITY;

ENTITY section_language;
  section : OPTIONAL section_name;
  default_language : language_name;
END_ENTITY;

ENTITY section_context;
  section : OPTIONAL section_name;
  context_identifiers : LIST [1:?] OF context_name;
END_ENTITY;

END_SCHEMA;
)EXPRESS";
}

// The system model ("ExpressDataManager" in "SystemRepository") describes the database itself: one
// EXPRESS_DATA_MANAGER instance holding the repositories, each holding its models with their schemas.
std::string_view SystemSchemaText() {
    return R"EXPRESS(SCHEMA EXPRESS_DATA_MANAGER;

ENTITY EXPRESS_DATA_MANAGER;
  REPOSITORIES : SET [0:?] OF EDM_REPOSITORY;
  SCHEMAS : SET [0:?] OF EDM_SCHEMA;
END_ENTITY;

ENTITY EDM_REPOSITORY;
  NAME : STRING;
  MODELS : SET [0:?] OF EDM_MODEL;
END_ENTITY;

ENTITY EDM_MODEL;
  NAME : STRING;
  REPOSITORY : EDM_REPOSITORY;
  SCHEMA : EDM_SCHEMA;
END_ENTITY;

ENTITY EDM_SCHEMA;
  NAME : STRING;
END_ENTITY;

END_SCHEMA;
)EXPRESS";
}

} // namespace edmkit
