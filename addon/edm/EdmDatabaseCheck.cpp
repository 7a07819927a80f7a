// Version check and safe removal of the local database.
#include "edm/EdmDatabaseCheck.h"

#include "edm/EdmFolders.h"
#include "edm/EdmSession.h"
#include "edm/EdmUserQuestions.h"
#include "edm/EdmWrappers.h"
#include "foundation/IFCXString.h"
#include "hostlayer/HostLayer.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kIncompatibleVersionWarning = 50; // list 132: the question with found, wanted version and path

// True when `inner` lies strictly inside `outer`, both resolved.
bool IsInside(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o)
            return false;
    }
    return i != inner.end();
}

} // namespace

bool DeleteEdmDatabaseFolder(const EdmParameters& record) {
    CXString path = EdmDatabasePath(record); // empty for an empty or non-plain name
    if (path.IsEmpty())
        return false;
    fs::path databaseFolder(record.databaseFolder);
    fs::path dataFolder = EdmAddOnDataFolder();
    if (!databaseFolder.is_absolute() || dataFolder.empty())
        return false;
    std::error_code ec;
    fs::path target = fs::canonical(path.GetText(), ec);
    if (ec || !fs::is_directory(target, ec))
        return false;
    fs::path data = fs::canonical(dataFolder, ec);
    if (ec || !IsInside(target, data))
        return false;
    // Only a folder that the data manager recognises as a database goes.
    SdaiInteger version = 0;
    if (EdmGetDatabaseVersion(target.c_str(), record.databaseName, &version) != 0)
        return false;
    fs::remove_all(target, ec);
    return !ec;
}

bool EdmCheckDatabaseVersion(const EdmParameters& record) {
    EdmSession session;
    int32_t toolkitVersion = 0, databaseVersion = 0;
    if (!session.GetDatabaseVersion(record, &toolkitVersion, &databaseVersion))
        return true; // no database yet: open-or-create makes one
    if (databaseVersion == kEdmRequiredDatabaseVersion)
        return true;
    char format[kMessageEntryBuffer] = {};
    GetLocStr(format, kWarningList, kIncompatibleVersionWarning, sizeof(format));
    CXString question;
    question.FormatText(CXString(format), databaseVersion, kEdmRequiredDatabaseVersion,
                        EdmDatabasePath(record).GetText());
    if (!EdmAskYesNo(question.GetText()))
        return false;
    return DeleteEdmDatabaseFolder(record);
}
