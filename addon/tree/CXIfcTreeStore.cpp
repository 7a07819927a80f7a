// The tree's persistence as module data ('TREE', 'TRSP'), the GlobalId check and the conversion of host
// element references and element stamps between GUIDs and old element ids.
#include "tree/CXIfcTree.h"

#include "foundation/CXMessageLog.h"
#include "foundation/CXStream.h"
#include "foundation/IFCXString.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "psets/CXPropertySet.h"
#include "services/Services.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/ModulData.h"
#include "shell/Progress.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/IFCTreeNodes.h"
#include "tree/TreeConstants.h"
#include "tree/TreeState.h"

#include <optional>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

bool IsValidGlobalId(const CXString& text) {
    if (text.GetLength() != kGlobalIdLength)
        return false;
    for (int32_t i = 0; i < kGlobalIdLength; ++i) {
        const char c = text.CharAt(i);
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                        c == '$';
        if (!ok)
            return false;
    }
    return true;
}

// "Error:   Module data is corrupted in state:started/count", to the report log and as an alert. The message
// has no line end of its own: the log's line is ended here, or it would wait for (and run into) the next text.
void ReportCorruptRecord(int32_t started, int32_t count) {
    const IFCXString format(MessageKind::Error, tree::kMsgCorruptedTree);
    CXString line;
    line.FormatText(format, started, count);
    gMessageLog.Append(line).Append("\n");
    services::Ui().Alert(services::AlertKind::Error, line.GetText());
}

struct GuidRecord {
    CXString text;
    int32_t node;
    int32_t set; // -1: the node's own GlobalId
};

} // namespace

// ---- saving ------------------------------------------------------------------------------------------------------

void CXIfcTree::WriteSpatialRootList(CXStream& stream) const {
    stream << tree::kSpatialListVersion << int32_t(spatialRoots_.size());
    for (int32_t index : spatialRoots_)
        stream << index;
}

namespace {

int32_t NodeSteps(int32_t count) { return count > 0 ? (count - 1) / tree::kNodesPerProgressStep : 0; }

} // namespace

void CXIfcTree::WriteTree(CXStream& stream, CXProgress* progress) const {
    // One step per block of nodes after the first, one once they are written and the steps of storing what was
    // written (SaveToProject): the bar ends at its maximum.
    if (progress)
        progress->Start(progress->GetPhase(), NodeSteps(table_->GetSize()) + 1 + CXModulData::kMoveTicks);
    WriteNodes(stream, progress);
}

void CXIfcTree::WriteNodes(CXStream& stream, CXProgress* progress) const {
    const int32_t count = table_->GetSize();
    stream << uint16_t(kPlatformSignThis) << hostVersionKey_ << upgrade_ << count;
    for (int32_t i = 0; i < count; ++i) {
        if (progress && i > 0 && i % tree::kNodesPerProgressStep == 0)
            progress->Increment(1);
        const CXTreeNode* slot = table_->GetNode(i);
        if (const auto* node = dynamic_cast<const IFCTreeNode*>(slot)) {
            stream << node->GetNodeType();
            node->WriteToStream(stream);
        } else if (const auto* placeholder = dynamic_cast<const CXLegacyPlaceholderNode*>(slot)) {
            stream << tree::kNodeLegacyPlaceholder;
            placeholder->WritePart(stream);
        } else {
            stream << int32_t(0);
        }
    }
}

void CXIfcTree::WriteTreeSized(CXStream& stream, int32_t room, CXProgress* progress) const {
    // The counting walk takes as many steps as the writing one: on a large tree it is as long. Between the two
    // the stream is given its room in pieces, a step after each: the host clears every byte it adds, and the
    // record of a million-element model is hundreds of megabytes.
    if (progress)
        progress->Start(progress->GetPhase(),
                        2 * NodeSteps(table_->GetSize()) + tree::kReservePieces + 1 + CXModulData::kMoveTicks);
    CXStream measure{CXStream::MeasureOnly{}};
    measure.SetVersion(stream.GetVersion());
    WriteNodes(measure, progress);
    const int64_t size = std::min<int64_t>(
        int64_t(stream.GetWritePos()) + measure.GetDataLength() + (room > 0 ? room : 0),
        std::numeric_limits<int32_t>::max());
    for (int32_t piece = 1; piece <= tree::kReservePieces; ++piece) {
        stream.Reserve(int32_t(size * piece / tree::kReservePieces));
        if (progress)
            progress->Increment(1);
    }
    WriteNodes(stream, progress);
}

bool CXIfcTree::SaveToProject(bool oldForm, CXProgress* progress) {
    try {
        CXStream spatial;
        WriteSpatialRootList(spatial);
        if (CXModulData::WriteModulData(kModulKeyTreeSpare, tree::kSpatialListVersion, spatial) != 0)
            return false;
        CXStream body;
        const int32_t version = oldForm ? tree::kTreeVersionOldIds : tree::kTreeVersion;
        body.SetVersion(version);
        WriteTreeSized(body, CXModulData::kMoveRoom, progress);
        if (progress)
            progress->Increment(1);
        std::function<void()> step;
        if (progress)
            step = [progress] { progress->Increment(1); };
        // The body is given up once copied: the tree of a large model is several megabytes.
        return CXModulData::MoveModulData(kModulKeyTree, version, body, step) == 0;
    } catch (const ExceptionCXStream& e) {
        gMessageLog.Append(e.GetText()).Append("\n");
        return false;
    }
}

// ---- reading -------------------------------------------------------------------------------------------------------

void CXIfcTree::ReadTree(CXStream& stream, int32_t& slotCount, int32_t& slotsRead, CXProgress* progress) {
    uint16_t sign = 0;
    stream >> sign; // the record's own sign decides the byte order, not this one
    const int32_t version = stream.GetVersion();
    tree::SetLastTreeStreamVersion(version);
    if (version >= tree::kVersionUpgradeKey) {
        int32_t storedKey = 0;
        stream >> storedKey;
        stream >> upgrade_;
        upgrade_ = upgrade_ ? 1 : 0;
        if (storedKey < hostVersionKey_)
            upgrade_ = 1;
    } else {
        upgrade_ = 1;
    }
    if (upgrade_)
        tree::SetOlderTreeRead(true);
    int32_t count = 0;
    stream >> count;
    slotCount = count;
    // One step per block of nodes, and two for what follows them (LoadFromProject). The count is the record's
    // word: a damaged one only makes the steps fewer or the bar stop short.
    if (progress)
        progress->Start(progress->GetPhase(), (count > 0 ? (count - 1) / tree::kNodesPerProgressStep : 0) + 2);

    // The slots go into a table of their own, which replaces the tree's only when every slot was read: a
    // damaged record never leaves half a tree behind.
    auto fresh = std::make_unique<CXTree>();
    for (int32_t i = 0; i < count; ++i) {
        if (progress && i > 0 && i % tree::kNodesPerProgressStep == 0)
            progress->Increment(1);
        int32_t code = 0;
        stream >> code;
        slotsRead = i + 1;
        if (code == 0) {
            if (!fresh->SetNode(i, nullptr))
                throw ExceptionCXStream(ExceptionCXStream::kAllocation);
            continue;
        }
        if (code == tree::kNodeLegacyPlaceholder) {
            auto placeholder = std::make_unique<CXLegacyPlaceholderNode>();
            try {
                placeholder->ReadPart(stream, version);
            } catch (const ExceptionCXStream&) {
                fresh->SetNode(i, nullptr);
                continue;
            }
            if (!fresh->SetNode(i, placeholder.get()))
                throw ExceptionCXStream(ExceptionCXStream::kAllocation);
            placeholder.release();
            continue;
        }
        // The records carry no lengths: after a code without class nothing further can be read in step.
        std::unique_ptr<IFCTreeNode> node(IFCTreeNodeFactory::Instance().Create(code, tree::kNamingNone, true, nullptr));
        if (!node)
            throw ExceptionCXStream(ExceptionCXStream::kType);
        node->ReadFromStream(stream);
        if (!fresh->SetNode(i, node.get()))
            throw ExceptionCXStream(ExceptionCXStream::kAllocation);
        node.release();
    }
    FreeGuidIndex();
    loaded_ = 0;
    table_ = std::move(fresh);

    if (version <= tree::kVersionDropPlaceholders) {
        for (int32_t i = 0; i < table_->GetSize(); ++i) {
            const CXTreeNode* node = table_->GetNode(i);
            if (node && node->GetNodeType() == tree::kNodePlaceholder)
                table_->DeleteNode(i, true);
        }
    }
    if (version <= tree::kVersionAddFolders) {
        CreateFolderNodes();
        const int32_t containment = FindNodeByType(tree::kNodeContainment, 0);
        if (table_->GetNode(0) && containment > 0)
            table_->MoveNode(containment, 0);
    }
}

void CXIfcTree::ReadSpatialRootList(CXStream& stream) {
    stream.SetReadPos(0);
    int32_t version = 0;
    stream >> version;
    std::vector<int32_t> read;
    if (version == tree::kSpatialListVersion) {
        int32_t count = 0;
        stream >> count;
        if (count > stream.GetBytesLeft() / int32_t(sizeof(int32_t)) + 1)
            throw ExceptionCXStream(ExceptionCXStream::kLength);
        for (int32_t i = 0; i < count; ++i) {
            if (stream.GetBytesLeft() < int32_t(sizeof(int32_t)))
                throw ExceptionCXStream(ExceptionCXStream::kNoMoreData);
            int32_t index = 0;
            stream >> index;
            read.push_back(index);
        }
    }
    spatialRoots_ = std::move(read);
}

bool CXIfcTree::LoadFromProject(bool* missing, CXProgress* progress, DamageNotice notice) {
    const bool tell = notice == DamageNotice::Tell;
    // Both records come from one read of the project's block; the tree's record (most of the block) is read in
    // the block's own memory and let go before the spatial list is read.
    std::optional<CXStream> stream(std::in_place);
    CXStream spatial;
    int32_t spatialFound = kModulMissing;
    const int32_t found =
        CXModulData::ReadModulDataPair(kModulKeyTree, *stream, kModulKeyTreeSpare, spatial, &spatialFound);
    const bool present = found == kModulFound;
    const bool absent = found == kModulMissing;
    if (present) {
        int32_t slotCount = 0, slotsRead = 0;
        bool corrupt = false;
        try {
            ReadTree(*stream, slotCount, slotsRead, progress);
        } catch (const ExceptionCXStream& e) {
            if (tell)
                gMessageLog.Append(e.GetText()).Append("\n");
            corrupt = true;
        } catch (const std::bad_alloc&) {
            throw; // not a damaged record: the run ends, and its handler says why
        } catch (...) {
            corrupt = true;
        }
        stream.reset();
        if (progress)
            progress->Increment(1);
        if (corrupt) {
            if (tell)
                ReportCorruptRecord(slotsRead, slotCount);
            Reset();
        }
        if (spatialFound == kModulFound) {
            try {
                ReadSpatialRootList(spatial);
            } catch (const ExceptionCXStream& e) {
                // A short spatial list is a damaged record like a short tree.
                if (tell) {
                    gMessageLog.Append(e.GetText()).Append("\n");
                    ReportCorruptRecord(0, 0);
                }
                Reset();
            }
        } else if (spatialFound != kModulMissing) {
            return false;
        }
        if (progress)
            progress->Increment(1);
    }
    if (missing)
        *missing = absent;
    const bool answer = present || (absent && missing);
    if (!table_->Validate())
        Reset();
    loaded_ = answer ? 1 : 0;
    return answer;
}

// ---- GlobalId check ----------------------------------------------------------------------------------------------------

bool CXIfcTree::CheckGUIDs() {
    CXProgress progress(IFCXString(MessageKind::Label, tree::kLabelSyncTitle));
    progress.Start(IFCXString(MessageKind::Name, tree::kNameFixingTree), 2 * table_->GetSize());
    int32_t errors = 0;
    std::vector<GuidRecord> records;
    auto replace = [&](const CXString& old) {
        const CXString fresh = NewGlobalIdString();
        ++errors;
        gMessageLog.Append("\nInvalid GUID:'").Append(old).Append("' replaced with '").Append(fresh).Append("'");
        return fresh;
    };
    for (int32_t i = 0; i < table_->GetSize(); ++i) {
        progress.SetValue(i);
        IFCRealObjectNode* node = NodeAt(i);
        if (!node)
            continue;
        CXString text;
        if (node->GetAttributeText(tree::kKeyGlobalId, &text) && !text.IsEmpty()) {
            if (!IsValidGlobalId(text)) {
                text = replace(text);
                node->SetAttributeText(tree::kKeyGlobalId, text.GetText());
            }
            records.push_back({text, i, -1});
        }
        for (int32_t s = 0; s < node->GetPropertySetCount(); ++s) {
            CXPropertySet* set = node->GetPropertySet(s);
            CXString id = set->GetGlobalId();
            if (!IsValidGlobalId(id)) {
                id = replace(id);
                set->SetGlobalId(id.GetText());
            }
            records.push_back({id, i, s});
        }
    }
    // Two records already can share a GlobalId, and a shared one must not reach an exported file.
    if (records.size() >= 2) {
        try {
            std::vector<GuidRecord*> sorted;
            for (GuidRecord& record : records)
                sorted.push_back(&record);
            std::stable_sort(sorted.begin(), sorted.end(), [](const GuidRecord* a, const GuidRecord* b) {
                return std::strcmp(a->text.GetText(), b->text.GetText()) < 0;
            });
            for (size_t k = 0; k + 1 < sorted.size(); ++k) {
                if (!sorted[k]->text.IsEqualExact(sorted[k + 1]->text))
                    continue;
                ++errors;
                const CXString fresh = NewGlobalIdString();
                gMessageLog.Append("\nDuplicate GUID:'").Append(sorted[k]->text).Append("' replaced with '")
                    .Append(fresh).Append("'");
                IFCRealObjectNode* owner = NodeAt(sorted[k]->node);
                if (!owner)
                    gMessageLog.Append("\nUpdate failed!");
                else if (sorted[k]->set < 0)
                    owner->SetAttributeText(tree::kKeyGlobalId, fresh.GetText());
                else if (sorted[k]->set >= owner->GetPropertySetCount())
                    gMessageLog.Append("\nPset update failed!");
                else
                    owner->GetPropertySet(sorted[k]->set)->SetGlobalId(fresh.GetText());
                progress.SetValue(table_->GetSize() + int32_t(k));
            }
        } catch (const std::bad_alloc&) {
            throw; // out of memory ends the run, whose handler says so
        } catch (...) {
            gMessageLog.Append("\nTRY CATCH error in CXIfcTree::CheckGUIDs!");
        }
    }
    if (errors > 0)
        gMessageLog.Append("\nError number:").AppendInt(errors).Append("\n");
    return errors == 0;
}

// ---- host references -----------------------------------------------------------------------------------------------

namespace {

// The element types whose stamps are converted, in this order.
constexpr int32_t kStampTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17};

template <typename T>
T ReadNative(const uint8_t* bytes, bool foreign, int32_t sign) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    if (foreign)
        HostConvertByteOrder(sign, &value, int32_t(sizeof value));
    return value;
}

// Converts one stamp; false when it stays as it is.
bool ConvertStamp(const std::vector<uint8_t>& in, uint16_t sign, int32_t elemType, const GUID& elemGuid, bool toOld,
                  std::vector<uint8_t>& out) {
    const bool foreign = sign != kPlatformSignThis;
    if (toOld && in.size() == size_t(tree::kStampSizeV5)) {
        // u16 sign; u16 version; GUID; s32; 24 text bytes; s32 -> u16; u16; s32 old id; s32; 24 bytes; s32
        const int32_t word1 = ReadNative<int32_t>(&in[20], foreign, sign);
        const int32_t word2 = ReadNative<int32_t>(&in[48], foreign, sign);
        const int32_t oldId = HostElemIdFromGuid(&elemGuid);
        out.assign(size_t(tree::kStampSizeV4), 0);
        const uint16_t ownSign = uint16_t(kPlatformSignThis);
        const uint16_t version = uint16_t(tree::kStampVersion4);
        std::memcpy(&out[0], &ownSign, 2);
        std::memcpy(&out[2], &version, 2);
        std::memcpy(&out[4], &oldId, 4);
        std::memcpy(&out[8], &word1, 4);
        std::memcpy(&out[12], &in[24], 24);
        std::memcpy(&out[36], &word2, 4);
        return true;
    }
    if (!toOld && in.size() == size_t(tree::kStampSizeV4)) {
        const int32_t oldId = ReadNative<int32_t>(&in[4], foreign, sign);
        const int32_t word1 = ReadNative<int32_t>(&in[8], foreign, sign);
        const int32_t word2 = ReadNative<int32_t>(&in[36], foreign, sign);
        const GUID guid = HostGuidFromElemId(elemType, oldId);
        out.assign(size_t(tree::kStampSizeV5), 0);
        const uint16_t ownSign = uint16_t(kPlatformSignThis);
        const uint16_t version = uint16_t(tree::kStampVersion5);
        std::memcpy(&out[0], &ownSign, 2);
        std::memcpy(&out[2], &version, 2);
        std::memcpy(&out[4], &guid, 16);
        std::memcpy(&out[20], &word1, 4);
        std::memcpy(&out[24], &in[12], 24);
        std::memcpy(&out[48], &word2, 4);
        return true;
    }
    return false;
}

} // namespace

bool ConvertElementUserData(bool toOld, int32_t /*databaseA*/, int32_t /*databaseB*/) {
    for (int32_t type : kStampTypes) {
        const int32_t count = HostGetElemCount(type);
        for (int32_t index = 1; index <= count; ++index) {
            hostkit::HostElemRecord record{};
            record.header.typeId = type;
            record.header.index = index;
            if (HostGetElement(&record) != 0)
                continue;
            int16_t version = 0;
            uint16_t sign = 0;
            hostkit::HostHandle data = nullptr;
            if (!GetElemUserDataRaw(type, index, &version, &sign, &data) || !data)
                continue;
            std::vector<uint8_t> bytes(size_t(MemHandle::GetSize(data)));
            if (!bytes.empty())
                std::memcpy(bytes.data(), *data, bytes.size());
            MemHandle::Kill(&data);
            std::vector<uint8_t> converted;
            if (!ConvertStamp(bytes, sign, type, record.header.guid, toOld, converted))
                continue;
            hostkit::HostHandle fresh = MemHandle::Allocate(int32_t(converted.size()));
            if (!fresh)
                continue;
            std::memcpy(*fresh, converted.data(), converted.size());
            SetElemUserDataRaw(type, index, toOld ? tree::kStampVersion4 : tree::kStampVersion5,
                               uint16_t(kPlatformSignThis), fresh);
            MemHandle::Kill(&fresh);
        }
    }
    return true;
}

bool CXIfcTree::ConvertHostReferences(int32_t databaseA, int32_t databaseB, bool toOld) {
    CXProgress progress(IFCXString(MessageKind::Label, tree::kLabelSyncTitle));
    progress.Start(IFCXString(MessageKind::Name, toOld ? tree::kNameSavingOldTree : tree::kNameFixingGuidTree),
                   2 * table_->GetSize());
    for (int32_t i = 0; i < table_->GetSize(); ++i) {
        progress.SetValue(i);
        IFCRealObjectNode* node = NodeAt(i);
        if (!node)
            continue;
        for (int32_t r = 0; r < node->GetHostRefCount(); ++r) {
            HostElementRef& reference = *node->GetHostRefMutable(r);
            if (toOld) {
                if (IsNullGuid(reference.guid))
                    continue;
                reference.oldId = reference.elemType == tree::kStoreyRefType ? int32_t(reference.guid.data1)
                                                                             : HostElemIdFromGuid(&reference.guid);
            } else {
                if (reference.oldId == 0)
                    continue;
                if (reference.elemType == tree::kStoreyRefType)
                    reference.guid.data1 = uint32_t(reference.oldId);
                else
                    reference.guid = HostGuidFromElemId(reference.elemType, reference.oldId);
            }
        }
    }
    ConvertElementUserData(toOld, databaseA, databaseB);
    return true;
}
