// The STEP header texts that travel with a file (StepHeaderInfo), and the fixed texts and option words of the
// session's STEP and ifcXML file operations (EdmSession, EdmFiles.cpp).
#pragma once

#include <cstdint>

// The caller's record of the STEP header texts: twelve pointers to zero-terminated texts or null, in this
// order. A write takes description1, description2, author, organisation and authorisation; the other texts of
// the file are fixed or come from the session. After a read the pointers point into the session's header
// texts, valid until the session's next header read or write or its destruction.
struct StepHeaderInfo {
    const char* reserved;            // not written; null after a read
    const char* description1;        // first member of file_description.description
    const char* description2;        // second member
    const char* implementationLevel; // read only: "2;1" is always written
    const char* name;                // read only: the session's name text is written
    const char* timeStamp;           // read only: the session's time-stamp text is written
    const char* author;              // the one member of file_name.author
    const char* organisation;        // the one member of file_name.organisation
    const char* preprocessorVersion; // read only: "PreProc - EDM 4.5.0033" is always written
    const char* originatingSystem;   // read only: "Windows System" is always written
    const char* authorisation;       // file_name.authorisation
    const char* schemaIdentifier;    // read only: "IFC2X2_FINAL" is always written
};
static_assert(sizeof(StepHeaderInfo) == 12 * sizeof(const char*), "twelve pointer-wide fields");

inline constexpr const char* kStepImplementationLevel = "2;1";
inline constexpr const char* kStepPreprocessorVersion = "PreProc - EDM 4.5.0033";
inline constexpr const char* kStepOriginatingSystem = "Windows System";
inline constexpr const char* kHeaderModelSuffix = "_HDR";
inline constexpr const char* kHeaderSchemaName = "header_section_schema";
inline constexpr int32_t kHeaderModelNameLimit = 511;    // header model names are bounded to this many characters
inline constexpr int32_t kXmlHeaderModelNameLimit = 127; // ... and to this many by the ifcXML write

inline constexpr int32_t kStepWriteOptions = 0x2000000;
inline constexpr int32_t kStepKeepNumbersOption = 0x200000; // added when keepInstanceNumbers is set
inline constexpr int32_t kStepReadOptions = 0x2040040;
inline constexpr int32_t kStepKeepOpenOption = 0x80; // the model read stays open for the caller
inline constexpr int32_t kXmlOptions = 0x2000000;
inline constexpr int32_t kStepExchangeVersion = 8;

inline constexpr const char* kIfcXmlConfigurationName = "i-ifc2x2";
inline constexpr const char* kIfcXmlNamespace = "http://www.iai-tech.org/ifcXML/IFC2x2/FINAL";
inline constexpr const char* kIfcXmlSchemaLocation = "ifc2x2_final.xsd";
inline constexpr int32_t kIfcXmlConfigurationResource = 1004; // DATA resource: the ifcXML configuration

