// The check of the 3D window before an export from it.
#include "export/Export3DWindowCheck.h"

#include "export/ExportConstants.h"
#include "foundation/CXBit.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Globals.h"
#include "foundation/IFCXString.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "shell/RecordUtilities.h"

#include <string>

namespace exportrun {

namespace {

// Compares the elements an export would save with what the 3D window shows, and writes the
// differences to the message log. Check3DWindowForExport asks for cut planes, selection and
// marquee, then marks the type, story and layer of each saved element in bit sets. Whatever is
// marked but not shown goes into the lists of Window3DProblems. Those lists are filled from the
// highest number down, and Report3DWindowProblems walks them from the end, so the user reads them
// in ascending order.
constexpr int32_t kTypeBits = 43;           // host element type ids 0..42
constexpr int32_t kHighestTypeId = 42;
constexpr int32_t kProgressStep = 10;       // the window is updated at every tenth element
constexpr int32_t kCheckTitle = 123;        // "Check 3D Window", list 135
constexpr int32_t kElementsPhase = 47;      // "Elements"
constexpr int32_t kReportTitle = 99;        // "Problems with the 3D window geometry:"
constexpr int32_t kFirstProblemLine = 100;  // "- Zones are visible" .. "- There is active selection ..."
constexpr int32_t kUnknownProblem = 104;
constexpr int32_t kStoriesLine = 105;
constexpr int32_t kUnknownStory = 106;
constexpr int32_t kLayersLine = 107;
constexpr int32_t kUnknownLayer = 108;
constexpr int32_t kTypesLine = 109;
constexpr int32_t kUnknownType = 120;
constexpr int32_t kRuleLength = 70;

// Types without a case share one text, so a further type that should be named needs both a case
// here and a label.
int32_t TypeLabel(int32_t type) {
    switch (type) {
    case kTypeWall: return 110;
    case kTypeColumn: return 111;
    case kTypeObject: return 112;
    case kTypeLamp: return 113;
    case kTypeSlab: return 114;
    case kTypeMesh: return 115;
    case kTypeRoof: return 116;
    case kTypeWindow: return 117;
    case kTypeDoor: return 118;
    case kTypeBeam: return 119;
    default: return kUnknownType;
    }
}

// Returns a string of its own because the text object, and the characters it points to, end with
// this call.
std::string Label(int32_t item) {
    IFCXString text;
    text.AssignLabel(item);
    return text.GetText();
}

bool Contains(const CXPagedArray<int32_t>& list, int32_t value) {
    for (int32_t k = 0; k < list.GetCount(); ++k)
        if (list.At(k) == value)
            return true;
    return false;
}

} // namespace

bool Window3DProblems::Empty() const {
    return problems.GetCount() == 0 && stories.GetCount() == 0 && layers.GetCount() == 0 && types.GetCount() == 0;
}

// False means that the check could not be completed: suitable is then false, nothing is logged,
// and found may already hold some problems. The lists in found are added to, not cleared, so pass
// an empty one.
bool Check3DWindowForExport(bool* suitable, Window3DProblems* found) {
    Window3DProblems local;
    Window3DProblems& p = found ? *found : local;
    if (suitable)
        *suitable = false;

    bool cutting = false;
    int32_t planes = 0;
    if (!Get3DCutInfo(&cutting, &planes))
        return false;
    if (cutting && planes > 0)
        p.problems.Push(kProblemCutPlane);
    bool selection = false, marquee = false;
    if (!GetSelectionKind(&selection, &marquee))
        return false;
    // A marquee ends the comparison: only it and a cut plane noted above are reported, and no
    // element is visited.
    if (marquee) {
        p.problems.Push(kProblemMarquee);
    } else {
        CXPagedArray<int32_t> shownTypes;
        bool allStories = false;
        int16_t firstShown = 0, lastShown = 0;
        if (!Collect3DImageElements(shownTypes, &allStories, &firstShown, &lastShown))
            return false;
        int32_t layerCount = GetLayerCount();
        StoryInfo stories;
        int32_t storyCount = stories.Load();
        int32_t firstStory = 0;
        if (storyCount < 1 || !GetFirstStoryIndex(&firstStory))
            return false;
        // Layers are marked by their own number, with bit 0 spare, hence one bit more than there
        // are layers. Stories are marked by their distance from the first story.
        CXBit usedLayers(layerCount + 1), usedStories(storyCount), usedTypes(kTypeBits);

        int32_t total = 0;
        // This first pass only sums the counts, so that the progress has its total before any
        // element is fetched.
        for (int32_t type : gHostElementTypes) {
            int32_t count = GetElemCountOfType(type);
            if (count < 0)
                return false;
            total += count;
        }
        IFCXString title;
        title.AssignLabel(kCheckTitle);
        CXProgress progress(title);
        progress.Start(CXString(Label(kElementsPhase).c_str()), total);

        CXElementsForSave scope(true);
        ElemTable table(1);
        bool someUnselected = false;
        int32_t visited = 0;
        for (int32_t type : gHostElementTypes) {
            int32_t count = GetElemCountOfType(type);
            table.SetTypeId(kFirstRecord, type);
            for (int32_t index = 1; index <= count; ++index) {
                // Counted before the skips below, so elements that are not fetched or not saved
                // still move the progress on.
                if (++visited % kProgressStep == 0)
                    progress.SetValue(visited);
                // A record keeps the identity of the element fetched last: start from an empty one.
                table.ClearRecord(kFirstRecord);
                table.SetTypeId(kFirstRecord, type);
                table.SetElemIndex(kFirstRecord, index);
                if (!table.FetchElem(kFirstRecord))
                    continue;
                bool selected = false;
                if (!scope.IsElementSavedEx(table, kFirstRecord, &selected))
                    continue;
                usedTypes.Set(type);
                // Story indices need not start at 0: with a first story of -1, story 0 sets bit 1.
                usedStories.Set(table.GetStoryIndex(kFirstRecord) - firstStory);
                // A layer number of 0 or less goes to bit 0, which the layer loop below does not
                // read.
                usedLayers.Set(table.GetLayer(kFirstRecord) > 0 ? table.GetLayer(kFirstRecord) : 0);
                if (!selected)
                    someUnselected = true;
            }
        }
        // Zones are judged the other way round: being visible is the problem. Their bit is cleared
        // in either case, so that hidden zones are not listed as a missing type further down.
        if (usedTypes.Test(kTypeZone)) {
            if (Contains(shownTypes, kTypeZone))
                p.problems.Push(kProblemZonesVisible);
            usedTypes.Clear(kTypeZone);
        }
        int32_t saveScope = CXIfcOptions::GetSaveScope();
        if (saveScope < 1 || saveScope > 5)
            return false;
        // With save scope 5 the selection, layers, stories and types are not compared; only a cut
        // plane or visible zones can still be reported.
        if (saveScope != 5) {
            if (selection && someUnselected)
                p.problems.Push(kProblemSelection);
            if (saveScope == 1 || saveScope == 3)
                for (int32_t layer = layerCount; layer >= 1; --layer)
                    if (usedLayers.Test(layer) && !IsLayerShown(layer))
                        p.layers.Push(layer);
            if (!allStories)
                for (int32_t i = storyCount - 1; i >= 0; --i) {
                    int32_t index = firstStory + i;
                    // The bit number is turned back into a story index before the comparison. With
                    // a first story of -1 and stories 0 to 1 shown, a marked bit 0 means story -1,
                    // which is reported.
                    if (usedStories.Test(i) && (index < firstShown || index > lastShown))
                        p.stories.Push(index);
                }
            // Taking the shown types out of the marked ones leaves those that would be saved but
            // are not in the window.
            for (int32_t k = 0; k < shownTypes.GetCount(); ++k)
                usedTypes.Clear(shownTypes.At(k));
            for (int32_t type = kHighestTypeId; type >= 1; --type)
                if (usedTypes.Test(type))
                    p.types.Push(type);
        }
    }
    Report3DWindowProblems(p);
    if (suitable)
        *suitable = p.Empty();
    return true;
}

void Report3DWindowProblems(const Window3DProblems& p) {
    if (p.Empty())
        return;
    std::string rule(kRuleLength, '-');
    std::string text = "\n" + rule + "\n" + Label(kReportTitle) + "\n";
    for (int32_t k = p.problems.GetCount() - 1; k >= 0; --k) {
        int32_t code = p.problems.At(k);
        if (code == 4)
            continue;
        // Problem codes are offsets from the first problem line, so the order of the codes must
        // match the order of those texts in the list.
        text += (code >= 0 && code <= kProblemSelection ? Label(kFirstProblemLine + code) : Label(kUnknownProblem)) + "\n";
    }
    if (p.stories.GetCount() > 0) {
        text += Label(kStoriesLine) + "\n";
        for (int32_t k = p.stories.GetCount() - 1; k >= 0; --k) {
            int32_t index = p.stories.At(k);
            CXString name;
            std::string shown;
            // Three cases: a story that cannot be looked up gets the unknown text, a nameless one
            // its index, such as "2. Story", and any other its name.
            if (!GetStoryNameByIndex(index, &name))
                shown = Label(kUnknownStory);
            else if (name.IsEmpty())
                shown = std::to_string(index) + ". Story";
            else
                shown = name.GetText();
            text += "\t" + shown + "\n";
        }
    }
    if (p.layers.GetCount() > 0) {
        text += Label(kLayersLine) + "\n";
        for (int32_t k = p.layers.GetCount() - 1; k >= 0; --k) {
            CXString name = GetLayerName(p.layers.At(k));
            text += "\t" + std::string(name.IsEmpty() ? Label(kUnknownLayer) : name.GetText()) + "\n";
        }
    }
    if (p.types.GetCount() > 0) {
        text += Label(kTypesLine) + "\n";
        for (int32_t k = p.types.GetCount() - 1; k >= 0; --k)
            text += "\t" + Label(TypeLabel(p.types.At(k))) + "\n";
    }
    text += rule + "\n\n";
    // The report is put together first and appended in one call, with both rules around it.
    gMessageLog.Append(text.c_str());
}

} // namespace exportrun
