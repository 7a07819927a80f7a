// The C API of databases, sessions, repositories, models, instances, values, aggregates and iterators: all
// conversions between C arguments and the store happen here. Each call checks its arguments first, then
// changes the store, and reports a failure through Fail only where the store is consistent.
#include "edmkit/sdai_model.h"
#include "edmkit/sdai_unwritable.h"

#include "core/Errors.h"
#include "core/HandedOutTexts.h"
#include "model/Database.h"
#include "model/ModelFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

using namespace edmkit;

namespace {

// The lookups below name the kind of object they expect along with the id, and the callers turn a
// null result into a failure code. Instances are looked up through Model instead of through
// IdSpace directly.
Instance* FindInstance(SdaiId id) { return Model::InstanceById(id); }
AggrRef* FindAggr(SdaiId id) { return IdSpace::Instance().Find<AggrRef>(id, ObjectKind::Aggregate); }
ModelSlot* FindModelSlot(SdaiId id) { return IdSpace::Instance().Find<ModelSlot>(id, ObjectKind::Model); }
Repository* FindRepository(SdaiId id) { return IdSpace::Instance().Find<Repository>(id, ObjectKind::Repository); }

// A null C string becomes an empty std::string, because constructing a std::string from a null
// pointer is undefined. edmiCloseDatabase uses this for a password that may be null.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// An open model by id, or a failure code.
EdmiError OpenModelOf(SdaiModel id, Model*& out) {
    // A slot can exist without an open model: an unknown id is a bad parameter, while a known slot
    // with no model object is merely not open. Callers see the two cases as different codes.
    ModelSlot* slot = FindModelSlot(id);
    if (!slot)
        return edmiE_BAD_PARAMETER;
    if (!slot->model)
        return edmiE_NOT_OPEN;
    // sdaiOpenModel goes through OpenModelDeferred, so the content may still have to be decoded at
    // this point. A failure of that step surfaces in the call that needs the model, and out is
    // left untouched. The test in the condition works because edmiOK is zero.
    if (EdmiError e = slot->repository->database->Decoded(*slot))
        return e;
    out = slot->model.get();
    return edmiOK;
}

// A value passed after the type code.
EdmiError ReadArg(SdaiInteger type, va_list ap, Value& v, bool& unset) {
    // A second result beside v: true when a select record carries sdaiUNSET, in which case v holds
    // nothing usable. Callers must look at it before v: PutAttr turns it into Unset, while the
    // calls that write aggregate members refuse it with edmiE_VALUE_UNSET.
    unset = false;
    switch (type) {
    case sdaiINTEGER:
    case sdaiBOOLEAN:
    case sdaiLOGICAL:
        // The stored code is the C type code narrowed to a byte, which relies on these type codes
        // and the code:: constants having the same values. WriteOut depends on the same match when
        // it returns v.code as rec->type.
        v.code = uint8_t(type);
        // The word is cleared first so that no leftover bits stay beside the int written next.
        v.word.bits = 0;
        // Booleans and logicals are read as int too: a bool, char or short passed through an
        // ellipsis is promoted to int, and va_arg must name the promoted type.
        v.word.integer = va_arg(ap, int);
        return edmiOK;
    case sdaiREAL:
    case sdaiREAL8:
        // Both real codes share one stored code and arrive as double, since a float passed through
        // an ellipsis is promoted. The caller has to pass 1.0, not 1, because va_arg cannot
        // convert an int argument.
        v.code = code::Real;
        v.word.real = va_arg(ap, double);
        return edmiOK;
    case sdaiSTRING:
    case sdaiBINARY:
    case sdaiENUMERATION:
        v.code = uint8_t(type);
        // The pointer is taken here, not the characters, so the caller's text must stay valid
        // until the store call that follows has returned.
        v.word.text = va_arg(ap, const char*);
        return v.word.text ? edmiOK : edmiE_BAD_PARAMETER;
    case sdaiINSTANCE:
        v.code = code::Instance;
        v.word.bits = 0;
        v.word.ref = va_arg(ap, SdaiInstance);
        return edmiOK;
    // A select record brings its own type code, so the inner switch repeats the outer one but
    // reads the record's union instead of the argument list. A record whose type is itself
    // sdaiADB, or an aggregate, falls to the inner default.
    case sdaiADB: {
        const SdaiSelect* rec = va_arg(ap, const SdaiSelect*);
        if (!rec)
            return edmiE_BAD_PARAMETER;
        // Tested before the value and the type path are touched, so a caller that wants to unset
        // need not fill them in.
        if (rec->type == sdaiUNSET) {
            unset = true;
            return edmiOK;
        }
        v.word.bits = 0;
        switch (rec->type) {
        case sdaiINTEGER:
        case sdaiBOOLEAN:
        case sdaiLOGICAL:
            v.code = uint8_t(rec->type);
            v.word.integer = rec->value.intVal;
            break;
        case sdaiREAL:
        case sdaiREAL8:
            v.code = code::Real;
            v.word.real = rec->value.realVal;
            break;
        case sdaiSTRING:
        case sdaiBINARY:
        case sdaiENUMERATION:
            v.code = uint8_t(rec->type);
            v.word.text = rec->value.stringVal;
            if (!v.word.text)
                return edmiE_BAD_PARAMETER;
            break;
        case sdaiINSTANCE:
            v.code = code::Instance;
            v.word.ref = rec->value.instVal;
            break;
        default:
            return edmiE_WRONG_TYPE;
        }
        // The type path names the value's defined type; an instance travels without one (an entity id
        // there is ignored).
        if (rec->nTypes > 0 && rec->typePath && v.code != code::Instance) {
            // The first entry of the path is the one used, even when nTypes is larger: a path of
            // two ids tags the value with the first. A zero entry means no defined type; a nonzero
            // entry that names no defined type makes the whole value fail.
            SdaiId t = rec->typePath[0];
            if (t && DefinedTypeById(t))
                v.typeId = t;
            else if (t)
                return edmiE_BAD_PARAMETER;
        }
        return edmiOK;
    }
    // sdaiAGGR ends here as well: an aggregate cannot be put by its id. Attributes get theirs
    // through sdaiCreateAggr or the calls that put a whole aggregate.
    default:
        return edmiE_WRONG_TYPE;
    }
}

// Where a value read from the store came from, for handing out its nested aggregates by id.
struct Origin {
    // Model and owner stay null unless GetAttr or MemberAt knows the instance behind the value.
    // AggregateId reads null as the sign that no id can be made.
    Model* model = nullptr;
    Instance* owner = nullptr;
    // The position among the owner's step attributes, not an attribute id.
    uint32_t attrIndex = 0;
    const TypeDesc* type = nullptr; // the declared type of the value
};

EdmiError AggregateId(const Value& v, const Origin& o, SdaiAggr& out) {
    if (!o.model || !o.owner)
        return edmiE_NOT_SUPPORTED; // members nested in scratch aggregates are not handed out by id
    // Expects v to hold an aggregate, which the callers have checked by its code. The storage is
    // registered together with its owner, attribute position and type, so that a later call
    // through the id can get back to the instance.
    out = o.model->RefOf(*v.word.aggr, *o.owner, o.attrIndex, o.type).id;
    return edmiOK;
}

// Writes a stored value to the caller's place in the form the type code asks for. `textBuffer`: texts go
// into a char buffer of EDMI_STRING_BUFFER_SIZE bytes instead of a handed-out copy.
EdmiError WriteOut(const Value& v, SdaiInteger type, void* out, const Origin& o, bool textBuffer = false) {
    if (!out)
        return edmiE_BAD_PARAMETER;
    // Tested ahead of the type switch, so an unset value gives the same code whatever type the
    // caller asked for.
    if (v.code == code::Unset)
        return edmiE_VALUE_UNSET;
    // The three word-like codes can be read as one another: a stored boolean 1 asked for as
    // sdaiINTEGER gives 1. The three text codes are interchangeable in the same way.
    const bool isWord = v.code == code::Integer || v.code == code::Boolean || v.code == code::Logical;
    const bool isText = v.code == code::String || v.code == code::Binary || v.code == code::Enumeration;
    switch (type) {
    case sdaiINTEGER:
    case sdaiBOOLEAN:
    case sdaiLOGICAL:
        if (!isWord)
            return edmiE_WRONG_TYPE;
        *static_cast<SdaiInteger*>(out) = v.word.integer;
        return edmiOK;
    case sdaiWORD:
        // sdaiWORD accepts whatever travels as an integer: a word, an instance id or, further
        // down, an aggregate id. The caller is not told which of them it got; reals and texts are
        // refused.
        if (isWord || v.code == code::Instance) {
            *static_cast<SdaiInteger*>(out) = v.code == code::Instance ? SdaiInteger(v.word.ref) : v.word.integer;
            return edmiOK;
        }
        if (v.code == code::Aggregate) {
            SdaiAggr id = 0;
            if (EdmiError e = AggregateId(v, o, id))
                return e;
            *static_cast<SdaiInteger*>(out) = SdaiInteger(id);
            return edmiOK;
        }
        return edmiE_WRONG_TYPE;
    case sdaiREAL:
    case sdaiREAL8:
        // An integer widens to double, so a stored 3 is read as 3.0. The opposite direction is
        // refused: a stored real asked for as sdaiINTEGER gives edmiE_WRONG_TYPE.
        if (v.code == code::Real)
            *static_cast<double*>(out) = v.word.real;
        else if (v.code == code::Integer)
            *static_cast<double*>(out) = v.word.integer;
        else
            return edmiE_WRONG_TYPE;
        return edmiOK;
    case sdaiSTRING:
    case sdaiBINARY:
    case sdaiENUMERATION: {
        if (!isText)
            return edmiE_WRONG_TYPE;
        size_t n = std::strlen(v.word.text);
        if (textBuffer) {
            char* buf = static_cast<char*>(out);
            // One byte is kept for the terminator, so a text of exactly EDMI_STRING_BUFFER_SIZE
            // bytes loses its last one. The cut is not reported: the result is still edmiOK.
            size_t m = n < EDMI_STRING_BUFFER_SIZE - 1 ? n : EDMI_STRING_BUFFER_SIZE - 1;
            std::memcpy(buf, v.word.text, m);
            buf[m] = 0;
            return edmiOK;
        }
        // Here out is the place of a char pointer, whereas the branch above treats it as the
        // characters' own buffer. A caller that mixes up the two conventions corrupts its memory.
        char* copy = HandOutText(v.word.text, n);
        if (!copy)
            return edmiE_BAD_PARAMETER;
        *static_cast<char**>(out) = copy;
        return edmiOK;
    }
    case sdaiINSTANCE:
        if (v.code != code::Instance)
            return edmiE_WRONG_TYPE;
        *static_cast<SdaiInstance*>(out) = v.word.ref;
        return edmiOK;
    case sdaiAGGR: {
        if (v.code != code::Aggregate)
            return edmiE_WRONG_TYPE;
        SdaiAggr id = 0;
        if (EdmiError e = AggregateId(v, o, id))
            return e;
        *static_cast<SdaiAggr*>(out) = id;
        return edmiOK;
    }
    case sdaiADB: {
        SdaiSelect* rec = static_cast<SdaiSelect*>(out);
        SdaiSelectValue val;
        // Gives the union a defined content before one of its members, possibly a narrower one, is
        // written.
        val.pointer = nullptr;
        switch (v.code) {
        case code::Integer:
        case code::Boolean:
        case code::Logical:
            val.intVal = v.word.integer;
            break;
        case code::Real:
            val.realVal = v.word.real;
            break;
        case code::String:
        case code::Binary:
        case code::Enumeration:
            val.stringVal = HandOutText(v.word.text, std::strlen(v.word.text));
            break;
        case code::Instance:
            val.instVal = v.word.ref;
            break;
        case code::Aggregate: {
            SdaiAggr id = 0;
            if (EdmiError e = AggregateId(v, o, id))
                return e;
            val.aggrVal = id;
            break;
        }
        default:
            return edmiE_WRONG_TYPE;
        }
        // The record is written only after val is complete, so a value that cannot be converted
        // leaves the caller's record as it was. The stored code doubles as the C type code.
        rec->type = v.code;
        rec->value = val;
        // At most one type is reported. The caller's typePath must be null or point to room for
        // one id, because a non-null pointer is written through.
        if (v.typeId) {
            rec->nTypes = 1;
            if (rec->typePath)
                *rec->typePath = v.typeId;
            else
                rec->typePath = const_cast<SdaiId*>(v.typePath);
        } else {
            rec->nTypes = 0;
        }
        return edmiOK;
    }
    default:
        return edmiE_BAD_PARAMETER;
    }
}

// The attribute of an id or of a name, for an instance.
const AttributeDef* AttributeOf(Instance& inst, SdaiAttr attr) {
    // An attribute id fits an instance when the instance's entity is the attribute's owner or a
    // subtype of it. An id of an unrelated entity gives null, which the callers report as a bad
    // parameter, just like an unknown id.
    const AttributeDef* a = AttributeById(attr);
    return a && a->owner && inst.Entity().IsKindOf(*a->owner) ? a : nullptr;
}
// By name, the search starts from the instance's own entity, so no separate ownership test is
// needed. A null name gives null, like an unknown one.
const AttributeDef* AttributeOf(Instance& inst, const char* name) {
    return name ? inst.Entity().FindAttribute(name) : nullptr;
}

// The read path shared by sdaiGetAttr and sdaiGetAttrBN. An inverse attribute is answered from its
// view, a derived one is refused, and a stored one goes through Model::Get and WriteOut. Success
// returns out itself and failure returns null, so a C caller can test the pointer alone.
void* GetAttr(Instance& inst, const AttributeDef* a, SdaiInteger type, void* out) {
    // The comma form used throughout: Fail records the code, then the expression takes the value
    // after the comma as the result.
    if (!a || !out)
        return Fail(edmiE_BAD_PARAMETER), nullptr;
    Model& model = inst.Owner();
    EdmiError e = edmiOK;
    if (a->kind == AttrKind::Inverse) {
        AggrRef& view = model.InverseOf(inst, *a);
        if (type == sdaiAGGR || type == sdaiWORD) {
            *static_cast<SdaiAggr*>(out) = view.id;
        } else if (type == sdaiINSTANCE) {
            // Asked for as an instance, an inverse attribute gives its first member and says
            // nothing of further ones: with three referencing instances the caller gets the first
            // id. With none, the attribute counts as unset.
            if (view.aggr->size == 0)
                e = edmiE_VALUE_UNSET;
            else
                *static_cast<SdaiInstance*>(out) = view.aggr->Words()[0].ref;
        } else {
            e = edmiE_WRONG_TYPE;
        }
    } else if (a->kind == AttrKind::Derived) {
        e = edmiE_NOT_SUPPORTED;
    } else {
        Value v;
        e = model.Get(inst, *a, v);
        if (!e) {
            // The type is taken from the table of the instance's own entity, not from a, whose
            // owner may be a supertype. The same index goes into the origin, so that the id of an
            // aggregate read here leads back to this attribute. Inverse and derived attributes
            // have branched off above.
            Origin o{&model, &inst, uint32_t(a->stepIndex), &inst.Entity().stepAttributes[size_t(a->stepIndex)]->type};
            e = WriteOut(v, type, out, o);
        }
    }
    if (e)
        return Fail(e), nullptr;
    ClearError();
    return out;
}

// The write path shared by sdaiPutAttr and sdaiPutAttrBN. It accepts null for the instance and the
// attribute, so those callers can pass on the results of their lookups unchecked. Since the C
// calls return void, the recorded error is the sole sign of a failure.
void PutAttr(Instance* inst, const AttributeDef* a, SdaiInteger type, va_list ap) {
    if (!inst || !a) {
        Fail(edmiE_BAD_PARAMETER);
        return;
    }
    Value v;
    bool unset = false;
    EdmiError e = ReadArg(type, ap, v, unset);
    // A select record marked unset clears the attribute instead of storing a value, which gives C
    // callers a second way to do what sdaiUnsetAttr does.
    if (!e)
        e = unset ? inst->Owner().Unset(*inst, *a) : inst->Owner().Put(*inst, *a, v);
    if (e) {
        Fail(e);
        return;
    }
    ClearError();
}

// Members of aggregates, views included.
uint32_t MemberCount(const AggrRef& r) {
    // An extent view is counted through its extent, and that count leaves out holes. Iterator
    // positions must use RawSize instead.
    if (r.role == AggrRole::ExtentView)
        return r.ViewedExtent()->Count();
    return r.aggr ? r.aggr->size : 0;
}

EdmiError MemberAt(AggrRef& r, uint32_t index, Value& v, Origin& o) {
    // For an extent view the index counts live members. The extent pointer is used without a test,
    // so r has to come from LiveAggr, which has checked it.
    if (r.role == AggrRole::ExtentView) {
        Extent& e = *r.ViewedExtent();
        // Compaction comes before the lookup: once the holes are gone, the index is the position
        // in members.
        e.model->CompactExtent(e);
        if (index >= e.Count())
            return edmiE_INDEX_RANGE;
        uint32_t pos = index;
        // With members A, hole, B and index 1: position 0 is live and takes index down to 0,
        // position 1 is a hole and leaves index alone, position 2 is live with index 0 and ends
        // the loop. The range check above guarantees that the loop ends.
        if (e.holes) // an iterator keeps the gaps open: count the live members
            for (pos = 0;; ++pos)
                if (e.members[pos] && index-- == 0)
                    break;
        v.code = code::Instance;
        v.word.bits = 0;
        v.word.ref = e.members[pos]->id;
        return edmiOK;
    }
    if (!r.aggr)
        return edmiE_BAD_PARAMETER;
    if (index >= r.aggr->size)
        return edmiE_INDEX_RANGE;
    const SlotRef m = r.aggr->Member(index);
    v = ReadSlot(*m.word, *m.code);
    // Only an owned aggregate gives its members an origin. The member's type is one level further
    // in: for a LIST OF LIST OF REAL, a member is a LIST OF REAL. For other roles o stays empty
    // and a nested aggregate gets no id.
    if (r.role == AggrRole::Owned) {
        const TypeDesc* type = r.DeclaredType();
        o = Origin{r.OwnerModel(), r.owner, r.attrIndex, type ? type->element : nullptr};
    }
    return edmiOK;
}

// A live aggregate by id: a scratch or owned one whose storage still exists, or a view.
AggrRef* LiveAggr(SdaiAggr id) {
    // An id can still be found after its storage is gone; that case gives null, as an unknown id
    // does. After this call the caller may use aggr, or ViewedExtent for an extent view, without
    // testing it again.
    AggrRef* r = FindAggr(id);
    if (!r)
        return nullptr;
    if (r->role == AggrRole::ExtentView)
        return r->ViewedExtent() ? r : nullptr;
    return r->aggr ? r : nullptr;
}

// An inverse attribute's aggregate is brought up to date when it is read whole (count, copy, new iterator).
void Refresh(AggrRef& r) {
    // InverseOf is called for its effect on the view, so its result is dropped. Aggregates of
    // other roles are left as they are.
    if (r.role == AggrRole::InverseView && r.owner && r.Inverse())
        r.owner->Owner().InverseOf(*r.owner, *r.Inverse());
}

// The state behind an iterator id. It keeps the aggregate's id and not a pointer, so each call
// looks the aggregate up again and notices when it has been deleted meanwhile.
struct Iterator {
    SdaiId id = 0;
    SdaiAggr aggr = 0;
    uint32_t pos = 0;   // on a member: its index; else the gap before member `pos`
    // When false, pos names a gap: 0 is before the first member and the raw size is behind the
    // last. sdaiBeginning, sdaiEnd and sdaiDelete leave the iterator in a gap, so a move has to
    // come before the next read.
    bool onMember = false;
};

Iterator* FindIterator(SdaiIterator id) { return IdSpace::Instance().Find<Iterator>(id, ObjectKind::Iterator); }

// Extent views may hold holes (deleted instances) between compactions; the iterator steps over them.
bool IsHole(const AggrRef& r, uint32_t i) {
    // The bound is tested before the element is touched, so a position behind the end is simply
    // not a hole.
    return r.role == AggrRole::ExtentView && i < r.ViewedExtent()->members.size() && !r.ViewedExtent()->members[i];
}
uint32_t RawSize(const AggrRef& r) {
    // Counts holes too, because iterator positions index the extent's members directly. For A,
    // hole, B this is 3, where MemberCount gives 2.
    return r.role == AggrRole::ExtentView ? uint32_t(r.ViewedExtent()->members.size()) : (r.aggr ? r.aggr->size : 0);
}

// sdaiAppend and sdaiAdd both end here, so both insert at the end of the aggregate.
void AddMember(SdaiAggr aggr, SdaiInteger type, va_list ap) {
    AggrRef* r = LiveAggr(aggr);
    if (!r) {
        Fail(edmiE_BAD_PARAMETER);
        return;
    }
    Value v;
    bool unset = false;
    EdmiError e = ReadArg(type, ap, v, unset);
    if (!e && unset)
        e = edmiE_VALUE_UNSET;
    // Must come before the insertion: LiveAggr lets an extent view through without checking its
    // aggr, and the next step reads r->aggr->size.
    if (!e && r->ReadOnly())
        e = edmiE_READ_ONLY;
    if (!e)
        e = Model::InsertMember(*r, r->aggr->size, v);
    if (e) {
        Fail(e);
        return;
    }
    ClearError();
}

} // namespace

extern "C" {

// ---- Databases and sessions -----------------------------------------------------------------------------

EdmiError edmiCreateDatabase(const char* path, const char* name, const char* password) {
    // Logging comes ahead of the checks, so a call refused for its arguments is logged as well.
    LogCall("edmiCreateDatabase");
    if (!path || !name || !password)
        return Fail(edmiE_BAD_PARAMETER);
    if (EdmiError e = Database::Create(path, name, password))
        return Fail(e);
    ClearError();
    return edmiOK;
}

EdmiError edmiOpenDatabase(const char* path, const char* name, const char* password) {
    LogCall("edmiOpenDatabase");
    if (!path || !name || !password)
        return Fail(edmiE_BAD_PARAMETER);
    if (EdmiError e = Database::Open(path, name, password))
        return Fail(e);
    ClearError();
    return edmiOK;
}

EdmiError edmiCloseDatabase(const char* password) {
    LogCall("edmiCloseDatabase");
    Database* db = Database::Current();
    // The database to close is the current one, not one named by the caller, hence the separate
    // code for having none open.
    if (!db)
        return Fail(edmiE_NOT_OPEN);
    if (EdmiError e = db->Close(Text(password)))
        return Fail(e);
    // Reached only after a successful close, so a refused one, for instance over the password,
    // leaves the handed-out texts alone.
    texts::ReleaseIdle();
    ClearError();
    return edmiOK;
}

EdmiError edmiGetDatabaseVersion(const char* path, const char* name, SdaiInteger* version,
                                 SdaiInteger* formatVersion, SdaiInteger* reserved) {
    LogCall("edmiGetDatabaseVersion");
    if (!path || !version)
        return Fail(edmiE_BAD_PARAMETER);
    // Read into locals first, so that a failure leaves the caller's variables unchanged. No open
    // database is needed: the versions are read by path. The last two outputs are optional and may
    // be null.
    int32_t v = 0, f = 0;
    if (EdmiError e = Database::ReadVersion(path, v, f))
        return Fail(e);
    *version = v;
    if (formatVersion)
        *formatVersion = f;
    if (reserved)
        *reserved = 0;
    ClearError();
    return edmiOK;
}

// Neither logs nor touches the recorded error, so an earlier failure stays visible after it.
void edmiSetDatabaseVersion(SdaiInteger version) { Database::SetCurrentVersion(version); }

SdaiSession sdaiOpenSession(void) {
    LogCall("sdaiOpenSession");
    // The error is cleared before the session is opened, so anything OpenSession records remains
    // for the caller to see.
    ClearError();
    return OpenSession();
}

EdmiError sdaiCloseSession(SdaiSession session) {
    LogCall("sdaiCloseSession");
    if (!CloseSession(session))
        return Fail(edmiE_BAD_PARAMETER);
    // As after closing the database, texts are released only once the close has succeeded.
    texts::ReleaseIdle();
    ClearError();
    return edmiOK;
}

// ---- Repositories -----------------------------------------------------------------------------------

EdmiError edmiCreateRepository(const char* name, SdaiRepository* repository) {
    LogCall("edmiCreateRepository");
    Database* db = Database::Current();
    if (!db)
        return Fail(edmiE_NOT_OPEN);
    if (!name || !repository)
        return Fail(edmiE_BAD_PARAMETER);
    Repository* r = nullptr;
    if (EdmiError e = db->CreateRepository(name, r))
        return Fail(e);
    *repository = r->id;
    ClearError();
    return edmiOK;
}

EdmiError edmiOpenRepository(SdaiRepository repository, SdaiInteger mode) {
    LogCall("edmiOpenRepository");
    Repository* r = FindRepository(repository);
    if (!r)
        return Fail(edmiE_BAD_PARAMETER);
    // Opening is a matter of flags on the repository object, so opening one that is already open
    // simply sets its mode anew.
    r->open = true;
    // A builtin repository is read-only whatever mode is asked for. For the others, a mode other
    // than sdaiRO opens for writing.
    r->readOnly = r->builtin || mode == sdaiRO;
    ClearError();
    return edmiOK;
}

EdmiError edmiOpenRepositoryBN(const char* name, SdaiInteger mode, SdaiRepository* repository) {
    LogCall("edmiOpenRepositoryBN");
    Database* db = Database::Current();
    if (!db)
        return Fail(edmiE_NOT_OPEN);
    if (!name || !repository)
        return Fail(edmiE_BAD_PARAMETER);
    Repository* r = db->FindRepository(name);
    // An unknown name has its own code, edmiE_NOT_FOUND, while an unknown id in edmiOpenRepository
    // is a bad parameter.
    if (!r)
        return Fail(edmiE_NOT_FOUND);
    r->open = true;
    r->readOnly = r->builtin || mode == sdaiRO;
    *repository = r->id;
    ClearError();
    return edmiOK;
}

SdaiRepository sdaiOpenRepositoryBN(const char* name) {
    LogCall("sdaiOpenRepositoryBN");
    Database* db = Database::Current();
    if (!db)
        return Fail(edmiE_NOT_OPEN), 0;
    Repository* r = name ? db->FindRepository(name) : nullptr;
    if (!r)
        return Fail(name ? edmiE_NOT_FOUND : edmiE_BAD_PARAMETER), 0;
    r->open = true;
    // This variant takes no mode: a repository opens for writing unless it is builtin.
    r->readOnly = r->builtin;
    ClearError();
    return r->id;
}

EdmiError sdaiCloseRepository(SdaiRepository repository) {
    LogCall("sdaiCloseRepository");
    Repository* r = FindRepository(repository);
    if (!r)
        return Fail(edmiE_BAD_PARAMETER);
    // Closing twice is an error, although opening twice is not.
    if (!r->open)
        return Fail(edmiE_NOT_OPEN);
    r->open = false;
    ClearError();
    return edmiOK;
}

// ---- Models ------------------------------------------------------------------------------------------

SdaiModel sdaiCreateModelBN(SdaiRepository repository, const char* name, const char* schemaName) {
    LogCall("sdaiCreateModelBN");
    Repository* r = FindRepository(repository);
    if (!r || !name || !schemaName)
        return Fail(edmiE_BAD_PARAMETER), 0;
    ModelSlot* slot = nullptr;
    if (EdmiError e = r->database->CreateModel(*r, name, schemaName, slot))
        return Fail(e), 0;
    ClearError();
    return slot->id;
}

EdmiError sdaiDeleteModel(SdaiModel model) {
    LogCall("sdaiDeleteModel");
    ModelSlot* slot = FindModelSlot(model);
    if (!slot)
        return Fail(edmiE_BAD_PARAMETER);
    if (EdmiError e = slot->repository->database->DeleteModel(*slot))
        return Fail(e);
    ClearError();
    return edmiOK;
}

SdaiModel sdaiOpenModel(SdaiModel model, SdaiInteger mode) {
    LogCall("sdaiOpenModel");
    ModelSlot* slot = FindModelSlot(model);
    if (!slot)
        return Fail(edmiE_BAD_PARAMETER), 0;
    // Only sdaiRO asks for a read-only model; another mode value counts as writing. Decoding may
    // wait until OpenModelOf first needs the content, so success here does not yet prove that the
    // content can be read.
    if (EdmiError e = slot->repository->database->OpenModelDeferred(*slot, mode == sdaiRO))
        return Fail(e), 0;
    ClearError();
    return slot->id;
}

SdaiModel sdaiOpenModelBN(SdaiRepository repository, const char* name, SdaiInteger mode) {
    LogCall("sdaiOpenModelBN");
    Repository* r = FindRepository(repository);
    // A null slot covers three cases: a bad repository id, a null name and an unknown model name.
    // Past the check below, r is therefore known to be valid too.
    ModelSlot* slot = r && name ? r->FindModel(name) : nullptr;
    if (!slot)
        return Fail(edmiE_BAD_PARAMETER), 0;
    if (EdmiError e = r->database->OpenModelDeferred(*slot, mode == sdaiRO))
        return Fail(e), 0;
    ClearError();
    return slot->id;
}

void edmiSetModelOpenProgress(EdmiModelOpenProgress fn, void* user) {
    LogCall("edmiSetModelOpenProgress");
    // The three progress setters go through static functions, so a callback belongs to no single
    // model or database and can be set before one is open. They leave the recorded error alone.
    ModelFile::SetLoadProgress(fn, user);
}

void edmiSetModelStoreProgress(EdmiModelOpenProgress fn, void* user) {
    LogCall("edmiSetModelStoreProgress");
    ModelFile::SetStoreProgress(fn, user);
}

void edmiSetModelIndexProgress(EdmiModelOpenProgress fn, void* user) {
    LogCall("edmiSetModelIndexProgress");
    Model::SetIndexProgress(fn, user);
}

EdmiError sdaiCloseModel(SdaiModel model) {
    LogCall("sdaiCloseModel");
    ModelSlot* slot = FindModelSlot(model);
    if (!slot)
        return Fail(edmiE_BAD_PARAMETER);
    if (EdmiError e = slot->repository->database->CloseModel(*slot))
        return Fail(e);
    ClearError();
    return edmiOK;
}

EdmiError edmiSetCurrentModel(SdaiModel model) {
    LogCall("edmiSetCurrentModel");
    // Zero is allowed and means no current model. Another id must belong to an open model whose
    // content can be decoded, or the current model stays as it was.
    if (model) {
        Model* m = nullptr;
        if (EdmiError e = OpenModelOf(model, m))
            return Fail(e);
    }
    SetCurrentModel(model);
    ClearError();
    return edmiOK;
}

SdaiModel edmiGetCurrentModel(void) {
    LogCall("edmiGetCurrentModel");
    ClearError();
    return CurrentModel();
}

// ---- Instances ------------------------------------------------------------------------------------

static SdaiInstance CreateInstanceOf(SdaiModel model, const EntityDef* entity) {
    Model* m = nullptr;
    if (EdmiError e = OpenModelOf(model, m))
        return Fail(e), 0;
    // Schemas are compared by address: the entity must come from the very schema object the model
    // uses, and an entity of another schema is refused even if it has the same name.
    if (!entity || entity->schema != &m->Schema())
        return Fail(edmiE_BAD_PARAMETER), 0;
    if (m->IsReadOnly())
        return Fail(edmiE_READ_ONLY), 0;
    // An abstract entity cannot have instances of its own, only through its subtypes, which the
    // distinct code tells the caller.
    if (entity->isAbstract)
        return Fail(edmiE_ABSTRACT), 0;
    ClearError();
    return m->NewInstance(*entity)->id;
}

SdaiInstance sdaiCreateInstance(SdaiModel model, SdaiEntity entity) {
    LogCall("sdaiCreateInstance");
    return CreateInstanceOf(model, EntityById(entity));
}

SdaiInstance sdaiCreateInstanceBN(SdaiModel model, const char* entityName) {
    LogCall("sdaiCreateInstanceBN");
    Model* m = nullptr;
    if (EdmiError e = OpenModelOf(model, m))
        return Fail(e), 0;
    // The model is resolved here first because the name has to be looked up in its schema. An
    // unknown or null name becomes a null entity, which CreateInstanceOf reports as a bad
    // parameter.
    return CreateInstanceOf(model, entityName ? m->Schema().FindEntity(entityName) : nullptr);
}

SdaiEntity sdaiGetInstanceType(SdaiInstance instance) {
    LogCall("sdaiGetInstanceType");
    Instance* i = FindInstance(instance);
    if (!i)
        return Fail(edmiE_BAD_PARAMETER), 0;
    ClearError();
    return i->Entity().id;
}

SdaiModel sdaiGetInstanceModel(SdaiInstance instance) {
    LogCall("sdaiGetInstanceModel");
    Instance* i = FindInstance(instance);
    if (!i)
        return Fail(edmiE_BAD_PARAMETER), 0;
    ClearError();
    return i->Owner().Id();
}

SdaiInteger sdaiIsKindOf(SdaiInstance instance, SdaiEntity entity) {
    LogCall("sdaiIsKindOf");
    Instance* i = FindInstance(instance);
    const EntityDef* e = EntityById(entity);
    if (!i || !e)
        return Fail(edmiE_BAD_PARAMETER), sdaiFALSE;
    ClearError();
    // sdaiFALSE is also the answer to a bad id, so a caller that must tell the two apart has to
    // look at the recorded error. A subtype instance answers sdaiTRUE for its supertypes.
    return i->Entity().IsKindOf(*e) ? sdaiTRUE : sdaiFALSE;
}

static SdaiAggr ExtentOf(SdaiModel model, const EntityDef* entity) {
    Model* m = nullptr;
    if (EdmiError e = OpenModelOf(model, m))
        return Fail(e), 0;
    // The same schema rule as for creating instances, but abstract entities and read-only models
    // are accepted, as nothing is created in the model's data.
    if (!entity || entity->schema != &m->Schema())
        return Fail(edmiE_BAD_PARAMETER), 0;
    ClearError();
    return m->ExtentView(*entity).id;
}

SdaiAggr sdaiGetEntityExtent(SdaiModel model, SdaiEntity entity) {
    LogCall("sdaiGetEntityExtent");
    return ExtentOf(model, EntityById(entity));
}

SdaiAggr sdaiGetEntityExtentBN(SdaiModel model, const char* entityName) {
    LogCall("sdaiGetEntityExtentBN");
    Model* m = nullptr;
    if (EdmiError e = OpenModelOf(model, m))
        return Fail(e), 0;
    return ExtentOf(model, entityName ? m->Schema().FindEntity(entityName) : nullptr);
}

EdmiError sdaiDeleteInstance(SdaiInstance instance) {
    LogCall("sdaiDeleteInstance");
    Instance* i = FindInstance(instance);
    if (!i)
        return Fail(edmiE_BAD_PARAMETER);
    // The model is reached through the instance, so the caller need not name it. Whether the
    // deletion is allowed is the model's decision, and its code is passed on unchanged. The three
    // calls that follow have the same shape.
    if (EdmiError e = i->Owner().DeleteInstance(*i))
        return Fail(e);
    ClearError();
    return edmiOK;
}

EdmiError edmiDeleteInstanceReferences(SdaiInstance instance) {
    LogCall("edmiDeleteInstanceReferences");
    Instance* i = FindInstance(instance);
    if (!i)
        return Fail(edmiE_BAD_PARAMETER);
    if (EdmiError e = i->Owner().RemoveReferencesTo(*i))
        return Fail(e);
    ClearError();
    return edmiOK;
}

EdmiError edmiDeepDeleteInstance(SdaiInstance instance) {
    LogCall("edmiDeepDeleteInstance");
    Instance* i = FindInstance(instance);
    if (!i)
        return Fail(edmiE_BAD_PARAMETER);
    if (EdmiError e = i->Owner().DeepDelete(*i))
        return Fail(e);
    ClearError();
    return edmiOK;
}

EdmiError edmiLeaveOutInstance(SdaiInstance instance) {
    LogCall("edmiLeaveOutInstance");
    Instance* i = FindInstance(instance);
    if (!i)
        return Fail(edmiE_BAD_PARAMETER);
    if (EdmiError e = i->Owner().LeaveOut(*i))
        return Fail(e);
    ClearError();
    return edmiOK;
}

namespace {
// Hands out a list of instances as the counted calls do: the number, and the first `capacity` ids.
EdmiError HandOutInstances(const std::vector<Instance*>& list, SdaiInteger capacity, SdaiInstance* out,
                           SdaiInteger* count) {
    *count = SdaiInteger(list.size());
    // The count is the full number even when fewer ids fit: five instances with a capacity of 2
    // write two ids and report 5. A caller can therefore ask with capacity 0 first and size its
    // array from the answer. Both callers have ruled out a negative capacity.
    for (size_t k = 0; k < list.size() && SdaiInteger(k) < capacity; ++k)
        out[k] = list[k]->id;
    ClearError();
    return edmiOK;
}
} // namespace

EdmiError edmiGetInstanceUsers(SdaiInstance instance, SdaiInteger capacity, SdaiInstance* users,
                               SdaiInteger* count) {
    LogCall("edmiGetInstanceUsers");
    Instance* i = FindInstance(instance);
    // A null array is fine as long as the capacity is 0, which is the way to ask for the number
    // alone.
    if (!i || !count || capacity < 0 || (capacity > 0 && !users))
        return Fail(edmiE_BAD_PARAMETER);
    std::vector<Instance*> list = i->Owner().ReferencesTo(*i);
    // An instance that refers to itself is not counted among its users. std::remove only moves the
    // kept entries forward, so the erase is needed to shorten the list.
    list.erase(std::remove(list.begin(), list.end(), i), list.end());
    return HandOutInstances(list, capacity, users, count);
}

EdmiError edmiGetNonFiniteInstances(SdaiModel model, SdaiInteger capacity, SdaiInstance* instances,
                                    SdaiInteger* count) {
    LogCall("edmiGetNonFiniteInstances");
    if (!count || capacity < 0 || (capacity > 0 && !instances))
        return Fail(edmiE_BAD_PARAMETER);
    Model* m = nullptr;
    if (EdmiError e = OpenModelOf(model, m))
        return Fail(e);
    return HandOutInstances(m->NonFiniteInstances(), capacity, instances, count);
}

EdmiError edmiGetStepIdOfInstance(SdaiInstance instance, SdaiInteger* stepId) {
    LogCall("edmiGetStepIdOfInstance");
    Instance* i = FindInstance(instance);
    if (!i || !stepId)
        return Fail(edmiE_BAD_PARAMETER);
    *stepId = SdaiInteger(i->StepId());
    ClearError();
    return edmiOK;
}

SdaiInstance edmiGetInstanceByStepId(SdaiModel model, SdaiInteger stepId) {
    LogCall("edmiGetInstanceByStepId");
    Model* m = nullptr;
    if (EdmiError e = OpenModelOf(model, m))
        return Fail(e), 0;
    // The sign is tested before the cast, because -1 as uint32_t would be 4294967295 and could be
    // taken for a real step id. Zero and negative numbers are reported as not found.
    Instance* i = stepId > 0 ? m->FindByStepId(uint32_t(stepId)) : nullptr;
    if (!i)
        return Fail(edmiE_NOT_FOUND), 0;
    ClearError();
    return i->id;
}

// ---- Attribute values --------------------------------------------------------------------------------

void* sdaiGetAttr(SdaiInstance instance, SdaiAttr attribute, SdaiInteger type, void* value) {
    LogCall("sdaiGetAttr");
    Instance* i = FindInstance(instance);
    if (!i)
        return Fail(edmiE_BAD_PARAMETER), nullptr;
    return GetAttr(*i, AttributeOf(*i, attribute), type, value);
}

void* sdaiGetAttrBN(SdaiInstance instance, const char* attributeName, SdaiInteger type, void* value) {
    LogCall("sdaiGetAttrBN");
    // The dictionary: an entity id stands for the entity's instance of the dictionary model.
    if (const EntityDef* e = EntityById(instance)) {
        // For an entity id the name attribute is the one that can be read, and only as a string.
        // The result is a handed-out copy, as for a text read from an instance.
        if (!attributeName || !NamesEqual(attributeName, kDictionaryNameAttribute) || !value)
            return Fail(edmiE_BAD_PARAMETER), nullptr;
        if (type != sdaiSTRING)
            return Fail(edmiE_WRONG_TYPE), nullptr;
        char* copy = HandOutText(e->name.c_str(), e->name.size());
        *static_cast<char**>(value) = copy;
        ClearError();
        return value;
    }
    // An attribute id stands for the attribute's instance of the dictionary model. Its "domain", the type
    // the attribute is declared with, has no object of its own here: the attribute id answers for it, and
    // scratch aggregates accept it as their element type designation.
    if (AttributeById(instance)) {
        if (!attributeName || !NamesEqual(attributeName, kDictionaryDomainAttribute) || !value)
            return Fail(edmiE_BAD_PARAMETER), nullptr;
        if (type != sdaiINSTANCE)
            return Fail(edmiE_WRONG_TYPE), nullptr;
        *static_cast<SdaiId*>(value) = instance;
        ClearError();
        return value;
    }
    // Reached when the id is neither an entity's nor an attribute's; those two are tried first and
    // return on their own.
    Instance* i = FindInstance(instance);
    if (!i)
        return Fail(edmiE_BAD_PARAMETER), nullptr;
    return GetAttr(*i, AttributeOf(*i, attributeName), type, value);
}

void sdaiPutAttr(SdaiInstance instance, SdaiAttr attribute, SdaiInteger type, ...) {
    LogCall("sdaiPutAttr");
    Instance* i = FindInstance(instance);
    va_list ap;
    va_start(ap, type);
    // va_end must run even when the handler throws.
    struct End {
        va_list& ap;
        ~End() { va_end(ap); }
    } end{ap};
    // The attribute is looked up only for a valid instance, and PutAttr reports a null for either
    // with the same code.
    PutAttr(i, i ? AttributeOf(*i, attribute) : nullptr, type, ap);
}

void sdaiPutAttrBN(SdaiInstance instance, const char* attributeName, SdaiInteger type, ...) {
    LogCall("sdaiPutAttrBN");
    Instance* i = FindInstance(instance);
    va_list ap;
    va_start(ap, type);
    struct End {
        va_list& ap;
        ~End() { va_end(ap); }
    } end{ap};
    PutAttr(i, i ? AttributeOf(*i, attributeName) : nullptr, type, ap);
}

void sdaiUnsetAttr(SdaiInstance instance, SdaiAttr attribute) {
    LogCall("sdaiUnsetAttr");
    Instance* i = FindInstance(instance);
    const AttributeDef* a = i ? AttributeOf(*i, attribute) : nullptr;
    // A null attribute also stands for a null instance, because the lookup above is skipped
    // without one.
    if (!a) {
        Fail(edmiE_BAD_PARAMETER);
        return;
    }
    if (EdmiError e = i->Owner().Unset(*i, *a)) {
        Fail(e);
        return;
    }
    ClearError();
}

SdaiInteger sdaiTestAttr(SdaiInstance instance, SdaiAttr attribute) {
    LogCall("sdaiTestAttr");
    Instance* i = FindInstance(instance);
    const AttributeDef* a = i ? AttributeOf(*i, attribute) : nullptr;
    if (!a)
        return Fail(edmiE_BAD_PARAMETER), sdaiFALSE;
    ClearError();
    // sdaiFALSE means unset here, but the same value comes back for bad arguments; the recorded
    // error tells them apart.
    return i->Owner().Test(*i, *a) ? sdaiTRUE : sdaiFALSE;
}

SdaiInteger sdaiTestAttrBN(SdaiInstance instance, const char* attributeName) {
    LogCall("sdaiTestAttrBN");
    Instance* i = FindInstance(instance);
    const AttributeDef* a = i ? AttributeOf(*i, attributeName) : nullptr;
    if (!a)
        return Fail(edmiE_BAD_PARAMETER), sdaiFALSE;
    ClearError();
    return i->Owner().Test(*i, *a) ? sdaiTRUE : sdaiFALSE;
}

// ---- Aggregates --------------------------------------------------------------------------------------

static SdaiAggr CreateAggr(Instance* i, const AttributeDef* a) {
    if (!i || !a)
        return Fail(edmiE_BAD_PARAMETER), 0;
    AggrRef* ref = nullptr;
    // The id returned belongs to the aggregate stored at the attribute, so members added through
    // it go straight into the instance. No separate put of the aggregate follows.
    if (EdmiError e = i->Owner().CreateAggregate(*i, *a, ref))
        return Fail(e), 0;
    ClearError();
    return ref->id;
}

SdaiAggr sdaiCreateAggr(SdaiInstance instance, SdaiAttr attribute) {
    LogCall("sdaiCreateAggr");
    Instance* i = FindInstance(instance);
    return CreateAggr(i, i ? AttributeOf(*i, attribute) : nullptr);
}

SdaiAggr sdaiCreateAggrBN(SdaiInstance instance, const char* attributeName) {
    LogCall("sdaiCreateAggrBN");
    Instance* i = FindInstance(instance);
    return CreateAggr(i, i ? AttributeOf(*i, attributeName) : nullptr);
}

SdaiAggr edmiCreateScratchAggr(SdaiInteger kind, SdaiInteger, SdaiInteger, SdaiInteger elementType,
                               SdaiId elementTypeId) {
    LogCall("edmiCreateScratchAggr");
    if (kind < sdaiLIST_KIND || kind > sdaiARRAY_KIND)
        return Fail(edmiE_BAD_PARAMETER), 0;
    // Accepted are the codes from sdaiINTEGER to sdaiADB, plus sdaiUNSET and sdaiREAL8, which the
    // range test alone does not cover. With this check the narrowing to uint8_t below applies to
    // known codes only.
    if (!((elementType >= sdaiINTEGER && elementType <= sdaiADB) || elementType == sdaiUNSET ||
          elementType == sdaiREAL8))
        return Fail(edmiE_BAD_PARAMETER), 0;
    // Both real codes mean the same stored type, so the aggregate keeps just one of them and later
    // comparisons need not know the other.
    if (elementType == sdaiREAL8)
        elementType = sdaiREAL;
    ClearError();
    return Model::NewScratch(uint8_t(kind), uint8_t(elementType), elementTypeId)->id;
}

EdmiError edmiCopyAggr(SdaiAggr source, SdaiInteger sourceIndex, SdaiAggr target, SdaiInteger targetIndex,
                       SdaiInteger count) {
    LogCall("edmiCopyAggr");
    AggrRef* src = LiveAggr(source);
    AggrRef* dst = LiveAggr(target);
    // The target index must be 0: copying to a later place in the target is not offered. The other
    // two numbers are tested for their sign because they are cast to unsigned below.
    if (!src || !dst || sourceIndex < 0 || targetIndex != 0 || count < 0)
        return Fail(edmiE_BAD_PARAMETER);
    // An inverse view must be brought up to date before its members are copied, or the copy would
    // show the state of an earlier read.
    Refresh(*src);
    if (EdmiError e = Model::CopyMembers(*src, uint32_t(sourceIndex), *dst, uint32_t(count)))
        return Fail(e);
    ClearError();
    return edmiOK;
}

// ---- Whole aggregates of an attribute, without an aggregate id ---------------------------------------------

namespace {

// The values of a put as the store takes them, kept on the stack for the short aggregates most writes make.
class BulkValues {
public:
    // Members are initialized in the order they are declared, so heap_ already exists when the
    // initializer of data_ resizes it. Declaring data_ above heap_ would break this. Up to 16
    // values use inline_ and need no allocation; 17 go to the heap.
    explicit BulkValues(uint32_t count) : data_(count <= kInline ? inline_ : (heap_.resize(count), heap_.data())) {}
    Value& operator[](uint32_t i) { return data_[i]; }
    const Value* data() const { return data_; }

private:
    static constexpr uint32_t kInline = 16;
    Value inline_[kInline];
    std::vector<Value> heap_;
    // Points into this same object or its vector, so a BulkValues must not be copied, and heap_
    // must not be resized after construction.
    Value* data_;
};

// The width of a member in the caller's array for a type code of the bulk calls; 0 when the code is none of
// theirs (texts only go in: read out they would be copies the caller must free one by one).
size_t BulkWidth(SdaiInteger type, bool in) {
    // Shared by both directions: a zero width is how edmiPutAttrAggr and edmiGetAttrAggr recognize
    // a type code they do not take. Aggregates and select records are among those, so nested
    // aggregates do not pass through these calls.
    switch (type) {
    case sdaiINTEGER:
    case sdaiBOOLEAN:
    case sdaiLOGICAL:
        return sizeof(SdaiInteger);
    case sdaiREAL:
    case sdaiREAL8:
        return sizeof(double);
    case sdaiINSTANCE:
        return sizeof(SdaiInstance);
    case sdaiSTRING:
    case sdaiBINARY:
    case sdaiENUMERATION:
        return in ? sizeof(const char*) : 0;
    default:
        return 0;
    }
}

EdmiError PutWholeAggregate(Instance& inst, const AttributeDef& attr, const Value* values, uint32_t count) {
    if (EdmiError e = inst.Owner().PutAggregate(inst, attr, values, count))
        return Fail(e);
    ClearError();
    return edmiOK;
}

} // namespace

EdmiError edmiPutAttrAggr(SdaiInstance instance, SdaiAttr attribute, SdaiInteger type, SdaiInteger count,
                          const void* values) {
    LogCall("edmiPutAttrAggr");
    Instance* i = FindInstance(instance);
    const AttributeDef* a = i ? AttributeOf(*i, attribute) : nullptr;
    if (!a || count < 0 || (count > 0 && !values))
        return Fail(edmiE_BAD_PARAMETER);
    // Refusing unknown codes here is what allows the default branch of the loop below to assume an
    // integer, a boolean or a logical.
    if (BulkWidth(type, true) == 0)
        return Fail(edmiE_WRONG_TYPE);
    BulkValues v{uint32_t(count)};
    for (uint32_t k = 0; k < uint32_t(count); ++k) {
        Value& m = v[k];
        switch (type) {
        case sdaiREAL:
        case sdaiREAL8:
            m.code = code::Real;
            // The untyped array is indexed as an array of the type that belongs to the code, so
            // for both real codes the caller must supply doubles, not floats.
            m.word.real = static_cast<const double*>(values)[k];
            break;
        case sdaiSTRING:
        case sdaiBINARY:
        case sdaiENUMERATION:
            m.code = uint8_t(type);
            m.word.text = static_cast<const char* const*>(values)[k]; // a null text is refused by the store
            break;
        case sdaiINSTANCE:
            m.code = code::Instance;
            m.word.bits = 0;
            m.word.ref = static_cast<const SdaiInstance*>(values)[k];
            break;
        default:
            m.code = uint8_t(type);
            m.word.bits = 0;
            m.word.integer = static_cast<const SdaiInteger*>(values)[k];
            break;
        }
    }
    return PutWholeAggregate(*i, *a, v.data(), uint32_t(count));
}

EdmiError edmiPutAttrAggrCopy(SdaiInstance instance, SdaiAttr attribute, SdaiAggr source) {
    LogCall("edmiPutAttrAggrCopy");
    Instance* i = FindInstance(instance);
    const AttributeDef* a = i ? AttributeOf(*i, attribute) : nullptr;
    AggrRef* src = LiveAggr(source);
    if (!a || !src)
        return Fail(edmiE_BAD_PARAMETER);
    // Must precede the count: refreshing an inverse view can change its number of members, and the
    // value array is sized from that number.
    Refresh(*src);
    const uint32_t count = MemberCount(*src);
    BulkValues v(count);
    for (uint32_t k = 0; k < count; ++k) {
        Origin unused;
        if (EdmiError e = MemberAt(*src, k, v[k], unused))
            return Fail(e);
        // An unset member, such as a gap in an array, stops the copy before the target attribute
        // has been touched, because the put happens only after all members have been read.
        if (v[k].code == code::Unset)
            return Fail(edmiE_VALUE_UNSET);
    }
    return PutWholeAggregate(*i, *a, v.data(), count);
}

// The aggregate an attribute holds, or an inverse attribute's members (in the aggregate the model keeps for reads
// at once: no view by id), for the calls that read it whole. A stored aggregate is described by `stored`, an id
// object of the caller's that no id names (the readers need its members only).
static EdmiError AttrAggregate(Instance& inst, const AttributeDef& a, AggrRef& stored, AggrRef*& out) {
    Model& model = inst.Owner();
    if (a.kind == AttrKind::Inverse) {
        // The result here is the model's own object, so stored stays unused and out does not
        // depend on the caller's local.
        out = &model.InverseRead(inst, a);
        return edmiOK;
    }
    if (a.kind == AttrKind::Derived)
        return edmiE_NOT_SUPPORTED;
    Value v;
    if (EdmiError e = model.Get(inst, a, v))
        return e;
    if (v.code != code::Aggregate)
        return edmiE_WRONG_TYPE;
    // From here on out points at the caller's stored object, which must live as long as out is
    // used. Just the storage, the owner and the attribute position are filled in.
    stored.aggr = v.word.aggr;
    stored.owner = &inst;
    stored.attrIndex = uint16_t(a.stepIndex);
    out = &stored;
    return edmiOK;
}

EdmiError edmiGetAttrAggr(SdaiInstance instance, SdaiAttr attribute, SdaiInteger type, SdaiInteger capacity,
                          void* values, SdaiInteger* count) {
    LogCall("edmiGetAttrAggr");
    // Set before the other checks, so every failure with a valid count pointer leaves 0 behind,
    // even one in the middle of the copy, when some members are already in the caller's array.
    if (count)
        *count = 0;
    Instance* i = FindInstance(instance);
    const AttributeDef* a = i ? AttributeOf(*i, attribute) : nullptr;
    if (!a || !count || capacity < 0 || (capacity > 0 && !values))
        return Fail(edmiE_BAD_PARAMETER);
    const size_t width = BulkWidth(type, false);
    if (width == 0)
        return Fail(edmiE_WRONG_TYPE);
    AggrRef stored;
    AggrRef* source = nullptr;
    if (EdmiError e = AttrAggregate(*i, *a, stored, source))
        return Fail(e);
    const Aggregate* aggr = source->aggr;
    // At most capacity members are written, but the count reported at the end is the full size:
    // five members with room for 3 write three values and report 5.
    const uint32_t n = std::min(aggr->size, uint32_t(capacity));
    const Word* words = aggr->Words();
    const uint8_t* codes = aggr->Codes();
    const Origin none; // the member types read here never hand out an aggregate id
    // The array is untyped, so the place of a member is found in bytes: with 8-byte doubles,
    // member 2 goes to byte offset 16. WriteOut checks each member, so an unset or differently
    // typed one ends the call with its code.
    for (uint32_t k = 0; k < n; ++k)
        if (EdmiError e = WriteOut(ReadSlot(words[k], codes[k]), type, static_cast<char*>(values) + k * width, none))
            return Fail(e);
    *count = SdaiInteger(aggr->size);
    ClearError();
    return edmiOK;
}

EdmiError edmiCopyAttrAggr(SdaiInstance instance, SdaiAttr attribute, SdaiAggr target) {
    LogCall("edmiCopyAttrAggr");
    Instance* i = FindInstance(instance);
    const AttributeDef* a = i ? AttributeOf(*i, attribute) : nullptr;
    AggrRef* dst = LiveAggr(target);
    if (!a || !dst)
        return Fail(edmiE_BAD_PARAMETER);
    AggrRef stored;
    AggrRef* source = nullptr;
    EdmiError e = AttrAggregate(*i, *a, stored, source);
    // CopyMembers runs only when the attribute has an aggregate to read; otherwise the earlier
    // code is the one reported and the target is not touched.
    if (!e)
        e = Model::CopyMembers(*source, 0, *dst, 0);
    if (e)
        return Fail(e);
    ClearError();
    return edmiOK;
}

EdmiError edmiDeleteAggr(SdaiAggr aggregate) {
    LogCall("edmiDeleteAggr");
    AggrRef* r = LiveAggr(aggregate);
    if (!r)
        return Fail(edmiE_BAD_PARAMETER);
    if (r->ReadOnly())
        return Fail(edmiE_READ_ONLY);
    // A scratch aggregate belongs to no instance, so it is deleted outright, while an owned one
    // has to go through its instance below.
    if (r->role == AggrRole::Scratch) {
        Model::DeleteScratch(r);
        ClearError();
        return edmiOK;
    }
    // An instance's aggregate: the attribute becomes unset. Nested aggregates stay (their owner decides).
    Instance* owner = r->owner;
    const AttributeDef* a = owner && r->attrIndex < owner->Entity().stepAttributes.size()
                                ? owner->Entity().stepAttributes[r->attrIndex]
                                : nullptr;
    // The attribute must still hold this very aggregate. A nested aggregate carries the owner and
    // position of the outer attribute, whose word points to the outer aggregate, so the comparison
    // fails and the call is refused. The code is tested first because the word is an aggregate
    // pointer only under that code.
    if (!a || owner->Codes()[r->attrIndex] != code::Aggregate || owner->Words()[r->attrIndex].aggr != r->aggr)
        return Fail(edmiE_NOT_SUPPORTED);
    if (EdmiError e = owner->Owner().Unset(*owner, *a))
        return Fail(e);
    ClearError();
    return edmiOK;
}

EdmiError edmiReserveAggr(SdaiAggr aggregate, SdaiInteger count) {
    LogCall("edmiReserveAggr");
    AggrRef* r = LiveAggr(aggregate);
    if (!r || count < 0)
        return Fail(edmiE_BAD_PARAMETER);
    if (EdmiError e = Model::ReserveMembers(*r, uint32_t(count)))
        return Fail(e);
    ClearError();
    return edmiOK;
}

SdaiInteger sdaiGetMemberCount(SdaiAggr aggregate) {
    LogCall("sdaiGetMemberCount");
    AggrRef* r = LiveAggr(aggregate);
    if (!r)
        return Fail(edmiE_BAD_PARAMETER), 0;
    // Makes the count of an inverse view current, and with it the members that sdaiGetAggrByIndex
    // then reads.
    Refresh(*r);
    ClearError();
    return SdaiInteger(MemberCount(*r));
}

void sdaiAppend(SdaiAggr aggregate, SdaiInteger type, ...) {
    LogCall("sdaiAppend");
    va_list ap;
    va_start(ap, type);
    struct End {
        va_list& ap;
        ~End() { va_end(ap); }
    } end{ap};
    AddMember(aggregate, type, ap);
}

void sdaiAdd(SdaiAggr aggregate, SdaiInteger type, ...) {
    LogCall("sdaiAdd");
    va_list ap;
    va_start(ap, type);
    struct End {
        va_list& ap;
        ~End() { va_end(ap); }
    } end{ap};
    AddMember(aggregate, type, ap);
}

void* sdaiGetAggrByIndex(SdaiAggr aggregate, SdaiInteger index, SdaiInteger type, void* value) {
    LogCall("sdaiGetAggrByIndex");
    AggrRef* r = LiveAggr(aggregate);
    if (!r || !value)
        return Fail(edmiE_BAD_PARAMETER), nullptr;
    // Negative indexes are caught before the cast to unsigned; the upper bound is checked by
    // MemberAt.
    if (index < 0)
        return Fail(edmiE_INDEX_RANGE), nullptr;
    Value v;
    Origin o;
    // An inverse view is read as it stands, without Refresh. A caller that needs the current
    // members asks for the count first.
    EdmiError e = MemberAt(*r, uint32_t(index), v, o);
    // Text conventions differ here: value must be a char buffer of EDMI_STRING_BUFFER_SIZE bytes,
    // not the place of a char pointer as in sdaiGetAttr and sdaiGetAggrByIterator.
    if (!e)
        e = WriteOut(v, type, value, o, /*textBuffer=*/true);
    if (e)
        return Fail(e), nullptr;
    ClearError();
    return value;
}

void sdaiPutAggrByIndex(SdaiAggr aggregate, SdaiInteger index, SdaiInteger type, ...) {
    LogCall("sdaiPutAggrByIndex");
    va_list ap;
    va_start(ap, type);
    struct End {
        va_list& ap;
        ~End() { va_end(ap); }
    } end{ap};
    AggrRef* r = LiveAggr(aggregate);
    if (!r) {
        Fail(edmiE_BAD_PARAMETER);
        return;
    }
    Value v;
    bool unset = false;
    EdmiError e = ReadArg(type, ap, v, unset);
    if (!e && unset)
        e = edmiE_VALUE_UNSET;
    // Only the sign is tested on this side, since -1 would otherwise be cast to 4294967295.
    // PutMember receives the index without a comparison with the size.
    if (!e && index < 0)
        e = edmiE_INDEX_RANGE;
    if (!e)
        e = Model::PutMember(*r, uint32_t(index), v);
    if (e) {
        Fail(e);
        return;
    }
    ClearError();
}

// ---- Iterators ---------------------------------------------------------------------------------------

SdaiIterator sdaiCreateIterator(SdaiAggr aggregate) {
    LogCall("sdaiCreateIterator");
    AggrRef* r = LiveAggr(aggregate);
    if (!r)
        return Fail(edmiE_BAD_PARAMETER), 0;
    Refresh(*r);
    // Counted on the extent so that it knows an iterator is at work and keeps its holes: a
    // compaction would shift the members under the iterator's position. sdaiDeleteIterator takes
    // the count back, so each iterator on an extent has to be deleted.
    if (r->role == AggrRole::ExtentView)
        ++r->ViewedExtent()->iterators;
    auto* it = new Iterator();
    it->aggr = aggregate;
    it->id = IdSpace::Instance().Allocate(ObjectKind::Iterator, it, IdLife::Brief);
    ClearError();
    return it->id;
}

EdmiError sdaiDeleteIterator(SdaiIterator iterator) {
    LogCall("sdaiDeleteIterator");
    Iterator* it = FindIterator(iterator);
    if (!it)
        return Fail(edmiE_BAD_PARAMETER);
    // The aggregate may have gone before its iterator, and then there is no extent to count down.
    // Testing the count for zero keeps the subtraction from wrapping around.
    if (AggrRef* r = LiveAggr(it->aggr); r && r->role == AggrRole::ExtentView && r->ViewedExtent()->iterators)
        --r->ViewedExtent()->iterators;
    // The id is released before the object is freed, so it cannot lead to freed memory.
    IdSpace::Instance().Release(iterator);
    delete it;
    ClearError();
    return edmiOK;
}

// The iterator and its live aggregate, or a failure reported.
static bool IteratorAndAggr(SdaiIterator iterator, Iterator*& it, AggrRef*& r) {
    // Both outputs are assigned on every path, which is why the callers can leave their pointers
    // uninitialized.
    it = FindIterator(iterator);
    r = it ? LiveAggr(it->aggr) : nullptr;
    // r is null whenever the iterator is, so this one test covers a bad iterator id as well as an
    // aggregate that no longer exists.
    if (!r) {
        Fail(edmiE_BAD_PARAMETER);
        return false;
    }
    return true;
}

void sdaiBeginning(SdaiIterator iterator) {
    LogCall("sdaiBeginning");
    Iterator* it;
    AggrRef* r;
    if (!IteratorAndAggr(iterator, it, r))
        return;
    // Leaves the iterator in the gap before the first member, so the first sdaiNext lands on
    // member 0, or on the first live one of an extent.
    it->pos = 0;
    it->onMember = false;
    ClearError();
}

void sdaiEnd(SdaiIterator iterator) {
    LogCall("sdaiEnd");
    Iterator* it;
    AggrRef* r;
    if (!IteratorAndAggr(iterator, it, r))
        return;
    // The gap behind the last position, holes included, so that sdaiPrevious starts from the end
    // of the raw members.
    it->pos = RawSize(*r);
    it->onMember = false;
    ClearError();
}

SdaiInteger sdaiNext(SdaiIterator iterator) {
    LogCall("sdaiNext");
    Iterator* it;
    AggrRef* r;
    if (!IteratorAndAggr(iterator, it, r))
        return sdaiFALSE;
    const uint32_t n = RawSize(*r);
    // From a member the move starts one further on; from a gap it starts at pos itself. After
    // sdaiDelete this is what keeps the member that moved up from being skipped.
    uint32_t p = it->onMember ? it->pos + 1 : it->pos;
    // With members A, hole, B and the iterator on A: p starts at 1, the hole takes it to 2, and B
    // becomes current. One more call gives p = 3, which equals n, and the iterator stops in the
    // gap at the end.
    while (p < n && IsHole(*r, p))
        ++p;
    ClearError();
    if (p < n) {
        it->pos = p;
        it->onMember = true;
        return sdaiTRUE;
    }
    // Running off the end parks the iterator as sdaiEnd does, so a following sdaiPrevious returns
    // to the last live member and another sdaiNext fails again.
    it->pos = n;
    it->onMember = false;
    return sdaiFALSE;
}

SdaiInteger sdaiPrevious(SdaiIterator iterator) {
    LogCall("sdaiPrevious");
    Iterator* it;
    AggrRef* r;
    if (!IteratorAndAggr(iterator, it, r))
        return sdaiFALSE;
    const uint32_t n = RawSize(*r);
    // The member before is pos - 1 whether the iterator is on a member or in a gap. The position
    // is limited to n because the aggregate may have shrunk since. A signed 64-bit value lets p
    // reach -1, which ends the loop when there is nothing before.
    int64_t p = int64_t(std::min(it->pos, n)) - 1;
    while (p >= 0 && IsHole(*r, uint32_t(p)))
        --p;
    ClearError();
    if (p >= 0) {
        it->pos = uint32_t(p);
        it->onMember = true;
        return sdaiTRUE;
    }
    // Running off the front parks the iterator as sdaiBeginning does, so a following sdaiNext
    // finds the first live member.
    it->pos = 0;
    it->onMember = false;
    return sdaiFALSE;
}

void sdaiDelete(SdaiIterator iterator) {
    LogCall("sdaiDelete");
    Iterator* it;
    AggrRef* r;
    if (!IteratorAndAggr(iterator, it, r))
        return;
    // Being on a member is not enough: the aggregate may have lost members through other calls
    // since the last move, leaving the position behind the end.
    if (!it->onMember || it->pos >= RawSize(*r)) {
        Fail(edmiE_NO_CURRENT_MEMBER);
        return;
    }
    if (EdmiError e = Model::RemoveMember(*r, it->pos)) {
        Fail(e);
        return;
    }
    it->onMember = false; // now in the gap before the member that followed
    ClearError();
}

void* sdaiGetAggrByIterator(SdaiIterator iterator, SdaiInteger type, void* value) {
    LogCall("sdaiGetAggrByIterator");
    Iterator* it;
    AggrRef* r;
    if (!IteratorAndAggr(iterator, it, r))
        return nullptr;
    if (!value)
        return Fail(edmiE_BAD_PARAMETER), nullptr;
    // In an extent the current instance may have been deleted since the iterator reached it. Its
    // place is then a hole, and the call reports that there is no current member instead of
    // following the empty entry.
    if (!it->onMember || it->pos >= RawSize(*r) || IsHole(*r, it->pos))
        return Fail(edmiE_NO_CURRENT_MEMBER), nullptr;
    Value v;
    Origin o;
    EdmiError e = edmiOK;
    // An extent is read at the raw position. MemberAt would take the number for an index of live
    // members: with A, hole, B the iterator is on B at position 2, whereas index 2 is out of range
    // there.
    if (r->role == AggrRole::ExtentView) {
        v.code = code::Instance;
        v.word.bits = 0;
        v.word.ref = r->ViewedExtent()->members[it->pos]->id;
    } else {
        e = MemberAt(*r, it->pos, v, o);
    }
    // No text buffer is asked for, so a text comes back as a handed-out copy and value must be the
    // place of a char pointer.
    if (!e)
        e = WriteOut(v, type, value, o);
    if (e)
        return Fail(e), nullptr;
    ClearError();
    return value;
}

void sdaiPutAggrByIterator(SdaiIterator iterator, SdaiInteger type, ...) {
    LogCall("sdaiPutAggrByIterator");
    va_list ap;
    va_start(ap, type);
    struct End {
        va_list& ap;
        ~End() { va_end(ap); }
    } end{ap};
    Iterator* it;
    AggrRef* r;
    if (!IteratorAndAggr(iterator, it, r))
        return;
    Value v;
    bool unset = false;
    EdmiError e = ReadArg(type, ap, v, unset);
    if (!e && unset)
        e = edmiE_VALUE_UNSET;
    // A gap has no member to replace, so a put is accepted only after a move has landed on a
    // member. The iterator stays on that member afterwards.
    if (!e && !it->onMember)
        e = edmiE_NO_CURRENT_MEMBER;
    if (!e)
        e = Model::PutMember(*r, it->pos, v);
    if (e) {
        Fail(e);
        return;
    }
    ClearError();
}

} // extern "C"
