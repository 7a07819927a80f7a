// The tag tree of a parsed XML document, its lookups, and the progress of a parse.
#include "foundation/CXMLParser.h"

#include "foundation/CXMLTag.h"
#include "foundation/IFCXString.h"

namespace {

// Not owned. The tracker's destructor does not reset it, so whoever sets it must clear it before
// that tracker goes away.
CXXMLProgress* g_currentProgress = nullptr;
CXProgressWindowMaker g_defaultProgressWindowMaker = nullptr;

} // namespace

// ---- CXMLParser ----------------------------------------------------------------------------------------------

void CXMLParser::SetDefaultProgressWindowMaker(CXProgressWindowMaker maker) { g_defaultProgressWindowMaker = maker; }

CXProgressWindowMaker CXMLParser::DefaultProgressWindowMaker() { return g_defaultProgressWindowMaker; }

CXMLTag* CXMLParser::GetTag(int32_t index) const {
    if (!tags.IsValidIndex(index))
        return nullptr;
    CXTreeNode* node = tags.GetNode(index);
    // The node type is what makes the downcast below valid; a node of another type counts as no
    // tag.
    if (!node || node->GetNodeType() != CXMLTag::kNodeType)
        return nullptr;
    return static_cast<CXMLTag*>(node);
}

int32_t CXMLParser::FindTag(const CXString& name, int32_t start) const {
    // A negative start means 0. An index without a tag is passed over, and the first invalid index
    // ends the search.
    for (int32_t i = start < 0 ? 0 : start; tags.IsValidIndex(i); ++i) {
        const CXMLTag* tag = GetTag(i);
        if (tag && tag->name.IsEqual(name))
            return i;
    }
    return -1;
}

int32_t CXMLParser::FindTag(const char* name, int32_t start) const { return FindTag(CXString(name), start); }

// ---- progress ------------------------------------------------------------------------------------------------

CXXMLProgress::CXXMLProgress(const CXString& title, const CXString& source, CXProgressWindowMaker maker)
    : source_(source), total_(source.GetLength()) {
    if (maker)
        window_ = maker(title);
    // An empty document never starts the window, and Step returns before it would divide by
    // total_.
    if (window_ && total_ > 0) {
        window_->Start(IFCXString(MessageKind::Name, kPhaseTextEntry), kScale);
        window_->SetValue(0);
    }
}

CXXMLProgress::~CXXMLProgress() = default;

// Searches only on every hundredth call, to keep the cost of the text search low.
void CXXMLProgress::Step(const CXString& name) {
    if (++calls_ < kStepInterval)
        return;
    calls_ = 0;
    if (!window_ || position_ >= total_)
        return;
    int32_t found = 0;
    // source_ is a reference, so the document must outlive the tracker. The position only moves
    // forward: in 2000 characters, a 4-letter name found at 500 sets it to 504 and shows 25.
    if (source_.FindFrom(name, position_, found) && found > position_) {
        position_ = found + name.GetLength();
        // 64-bit: 100 x position overflows 32 bits for documents above 21 MB.
        window_->SetValue(int32_t(int64_t(kScale) * position_ / total_));
    }
}

CXXMLProgress* CXXMLProgress::Current() { return g_currentProgress; }

void CXXMLProgress::SetCurrent(CXXMLProgress* progress) { g_currentProgress = progress; }
