// The nodes' parts of the 'TREE' stream in every stream version (docs/model-tree-stream.md).
#include "tree/IFCTreeNode.h"

#include "foundation/CXStream.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "psets/StreamChecks.h"
#include "tree/IFCTreeNodes.h"
#include "tree/TreeConstants.h"

#include <algorithm>
#include <new>

namespace {

// Property sets know stream versions up to the newest the tree writes; a newer tree stream is read with the
// newest layout, so the sets are read and written in that version too.
class ClampedVersion {
public:
    explicit ClampedVersion(CXStream& stream) : stream_(stream), saved_(stream.GetVersion()) {
        stream_.SetVersion(std::min(saved_, tree::kTreeVersion));
    }
    ~ClampedVersion() { stream_.SetVersion(saved_); }
    ClampedVersion(const ClampedVersion&) = delete;
    ClampedVersion& operator=(const ClampedVersion&) = delete;

private:
    CXStream& stream_;
    int32_t saved_;
};

CXPropertySetFactory* PropertySetFactory() {
    try {
        return CXPropertySetFactoryXML::Instance();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// ---- folders -----------------------------------------------------------------------------------------------------

void IFCTreeNode::ReadFolderPart(CXStream& stream) {
    if (stream.GetVersion() < tree::kVersionNames)
        return;
    ReadLinks(stream);
    stream >> name_;
}

void IFCTreeNode::WriteFolderPart(CXStream& stream) const {
    WriteLinks(stream);
    stream << name_;
}

void IFCTreeNode::ReadFromStream(CXStream& stream) { ReadFolderPart(stream); }

void IFCTreeNode::WriteToStream(CXStream& stream) const { WriteFolderPart(stream); }

// ---- real-object nodes ---------------------------------------------------------------------------------------------

void IFCRealObjectNode::WriteRealObjectPart(CXStream& stream) const {
    const int32_t version = stream.GetVersion();
    // Everything up to the property sets goes into the stream at once.
    psets::PartBuffer out(stream); // a long name or attribute text goes straight into the stream
    for (int32_t link : {up, down, next, prev, me})
        out.Int32(link);
    out.TextOf(name_);
    out.Text(reference_.globalId);
    out.Int32(reference_.instanceId);
    out.Int32(0);
    out.Byte(uint8_t(keepsHostRefs_ ? 1 : 0));
    if (keepsHostRefs_) {
        out.Int32(int32_t(hostRefs_.size()));
        for (const HostElementRef& reference : hostRefs_) {
            if (version >= tree::kVersionRefGuid)
                out.Guid(reference.guid);
            else
                out.Int32(reference.oldId);
            out.Int32(reference.elemType);
            out.Int32(reference.elemIndex);
        }
    }
    attributes_.WriteTo(out);
    out.Int32(int32_t(propertySets_.size()));
    out.WriteTo(stream);
    ClampedVersion clamp(stream);
    for (const CXPropertySet* set : propertySets_)
        set->Write(stream);
}

bool IFCRealObjectNode::ReadHeadInPlace(CXStream& stream) {
    psets::InPlaceReader in(stream);
    if (!in.Usable())
        return false;
    const int32_t version = stream.GetVersion();
    int32_t links[5] = {};
    for (int32_t& link : links)
        in.Plain(link);
    up = links[0];
    down = links[1];
    next = links[2];
    prev = links[3];
    me = links[4];
    int32_t nameAt = 0, nameLength = 0;
    in.TextSpan(nameAt, nameLength);
    if (!name_.Assign(in.At(nameAt), nameLength))
        throw ExceptionCXStream(ExceptionCXStream::kAllocation);
    IfcObjectRef reference;
    int32_t reserved = 0;
    in.Text(reference.globalId);
    in.Plain(reference.instanceId);
    in.Plain(reserved);
    reference_ = reference;
    uint8_t flag = 0;
    in.Plain(flag);
    keepsHostRefs_ = flag != 0;
    if (keepsHostRefs_) {
        int32_t count = 0;
        in.Plain(count);
        for (int32_t i = 0; i < count; ++i) {
            HostElementRef read;
            if (version >= tree::kVersionRefGuid) {
                in.Plain(read.guid.data1);
                in.Plain(read.guid.data2);
                in.Plain(read.guid.data3);
                in.Bytes(read.guid.data4, int32_t(sizeof read.guid.data4));
            } else {
                in.Plain(read.oldId);
            }
            if (version >= tree::kVersionRefTypes)
                in.Plain(read.elemType);
            if (version >= tree::kVersionRefIndex)
                in.Plain(read.elemIndex);
            if (size_t(i) < hostRefs_.size())
                hostRefs_[size_t(i)] = read;
            else
                hostRefs_.push_back(read);
        }
    }
    return true;
}

void IFCRealObjectNode::ReadRealObjectPart(CXStream& stream) {
    const int32_t version = stream.GetVersion();
    ClearPropertySets();
    // The part up to the attribute set read in place where the stream allows, exactly as below.
    if (version >= tree::kVersionHostRefs && ReadHeadInPlace(stream)) {
        ReadAttributesAndSets(stream);
        return;
    }
    ReadLinks(stream);
    if (version >= tree::kVersionNames)
        stream >> name_;
    IfcObjectRef reference;
    int32_t reserved = 0;
    stream >> reference.globalId >> reference.instanceId >> reserved;
    reference_ = reference;
    if (version < tree::kVersionNames) {
        CXString oldName;
        stream >> oldName;
        SetNameC(oldName.GetText(), true);
        return;
    }
    if (version >= tree::kVersionHostRefs) {
        uint8_t flag = 0;
        stream >> flag;
        keepsHostRefs_ = flag != 0;
        if (keepsHostRefs_) {
            int32_t count = 0;
            stream >> count;
            for (int32_t i = 0; i < count; ++i) {
                HostElementRef read;
                if (version >= tree::kVersionRefGuid)
                    stream >> read.guid;
                else
                    stream >> read.oldId;
                if (version >= tree::kVersionRefTypes)
                    stream >> read.elemType;
                if (version >= tree::kVersionRefIndex)
                    stream >> read.elemIndex;
                if (size_t(i) < hostRefs_.size())
                    hostRefs_[size_t(i)] = read;
                else
                    hostRefs_.push_back(read);
            }
        }
    }
    ReadAttributesAndSets(stream);
}

void IFCRealObjectNode::ReadAttributesAndSets(CXStream& stream) {
    const int32_t version = stream.GetVersion();
    // The structure comes from the class's factory; the stream gives the values only.
    // A "Name" attribute that holds the node's name shares its block.
    attributes_.ReadValuesFrom(stream, &name_);
    if (version < tree::kVersionPropertySets)
        return;
    int32_t count = 0;
    stream >> count;
    // A set cut off by the end of the data ends the part quietly: the sets read completely stay. A set damaged
    // otherwise (a class code that names no class) fails the part: a record carries no length, so what follows
    // would be read from the wrong place as further nodes.
    try {
        ClampedVersion clamp(stream);
        // The definitions are parsed on their first use: a node without sets does not ask for them.
        CXPropertySetFactory* factory = count > 0 ? PropertySetFactory() : nullptr;
        for (int32_t i = 0; i < count; ++i) {
            auto set = std::make_unique<CXPropertySet>();
            set->Read(stream, factory);
            propertySets_.push_back(set.release());
        }
    } catch (const ExceptionCXStream& failure) {
        const bool dataEnded = failure.GetCode() == ExceptionCXStream::kNoMoreData ||
                               failure.GetCode() == ExceptionCXStream::kLength || stream.GetBytesLeft() == 0;
        if (!dataEnded)
            throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        if (stream.GetBytesLeft() > 0)
            throw;
    }
}

void IFCRealObjectNode::ReadFromStream(CXStream& stream) { ReadRealObjectPart(stream); }

void IFCRealObjectNode::WriteToStream(CXStream& stream) const { WriteRealObjectPart(stream); }

// ---- complex nodes -------------------------------------------------------------------------------------------------

void IFCComplexTreeNode::ReadFromStream(CXStream& stream) {
    ReadRealObjectPart(stream);
    compositionKind = 0;
    if (stream.GetVersion() >= tree::kVersionComposition) {
        uint8_t kind = 0;
        stream >> kind;
        compositionKind = int32_t(int8_t(kind));
    }
}

void IFCComplexTreeNode::WriteToStream(CXStream& stream) const {
    WriteRealObjectPart(stream);
    stream << uint8_t(compositionKind & 0xFF);
}

// ---- groups and zones ------------------------------------------------------------------------------------------------

void IFCGroupTreeNode::ReadFromStream(CXStream& stream) {
    ReadRealObjectPart(stream);
    int32_t count = 0;
    stream >> count;
    for (int32_t i = 0; i < count; ++i) {
        int32_t member = 0;
        stream >> member;
        members_.push_back(member);
        ++memberCounts_[member];
    }
}

void IFCGroupTreeNode::WriteToStream(CXStream& stream) const {
    WriteRealObjectPart(stream);
    // The count goes in front of the members it counts; removed members (-1) are dropped.
    const int32_t countPos = stream.GetWritePos();
    stream << int32_t(0);
    int32_t written = 0;
    for (int32_t member : members_)
        if (member != -1) {
            stream << member;
            ++written;
        }
    const int32_t endPos = stream.GetWritePos();
    stream.SetWritePos(countPos);
    stream << written;
    stream.SetWritePos(endPos);
}

// ---- legacy placeholders -------------------------------------------------------------------------------------------

void CXLegacyPlaceholderNode::ReadPart(CXStream& stream, int32_t version) {
    if (version < tree::kVersionIfanLinks)
        return;
    ReadLinks(stream);
    int32_t count = 0;
    stream >> count;
    if (count < 0 || count > stream.GetBytesLeft())
        throw ExceptionCXStream(ExceptionCXStream::kLength);
    text_.resize(size_t(count));
    if (count > 0 && stream.ReadBytes(text_.data(), count) != count)
        throw ExceptionCXStream(ExceptionCXStream::kNoMoreData);
}

void CXLegacyPlaceholderNode::WritePart(CXStream& stream) const {
    WriteLinks(stream);
    stream << int32_t(text_.size());
    if (!text_.empty())
        stream.WriteBytes(text_.data(), int32_t(text_.size()));
}
