// XML configurations: per schema and name, the namespace, schema location and configuration text that
// documents are written with. They are kept in the open database's folder (one file, replaced whole), so
// they persist with the database; their ids stay the same for a name of a database for the life of the
// process.
#pragma once

#include "schema/Schema.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace edmkit::xml {

struct XmlConfiguration {
    SdaiId id = 0;
    std::string schemaName;
    std::string name;
    std::string nameSpace;
    std::string schemaLocation;
    std::string text;
};

// The file in a database folder that holds its configurations.
inline constexpr const char* kConfigurationFile = "xml_configurations.edmk";

// The name a configuration text gives (the `id` of its root element); an empty text names "default".
// False, with a reason, for a text that is not well-formed XML or whose root has no id.
bool ConfigurationName(std::string_view text, std::string& name, std::string& reason);

class XmlConfigurations {
public:
    // The configurations of the database in `folder` (read afresh from its file).
    explicit XmlConfigurations(std::string folder);

    const XmlConfiguration* Find(const SchemaDef& schema, std::string_view name) const;
    const XmlConfiguration* ById(SdaiId id) const;
    std::vector<const XmlConfiguration*> Of(const SchemaDef& schema) const;
    // Adds a configuration or replaces the texts of the one of that name, and saves the file. 20 when it
    // cannot be written (nothing changes then).
    EdmiError Put(const SchemaDef& schema, const std::string& name, const std::string& nameSpace,
                  const std::string& schemaLocation, const std::string& text, SdaiId& id);

private:
    bool Save() const;
    SdaiId IdFor(const std::string& schemaName, const std::string& name) const;

    std::string folder_;
    std::vector<std::unique_ptr<XmlConfiguration>> items_;
};

} // namespace edmkit::xml
