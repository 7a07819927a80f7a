// A dialog of the headless kit: its description text, items and event log.
#include "host/Dialogs.h"

#include "DialogText.h"
#include "host/TextEscape.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace host {

namespace {

struct KindName {
    ItemKind kind;
    const char* name;
};
constexpr std::array<KindName, 19> kKindNames{{
    {ItemKind::Button, "button"},        {ItemKind::Text, "text"},
    {ItemKind::EditText, "edit"},        {ItemKind::EditInt, "int"},
    {ItemKind::EditReal, "real"},        {ItemKind::EditLength, "length"},
    {ItemKind::EditAngle, "angle"},      {ItemKind::Password, "password"},
    {ItemKind::CheckBox, "check"},       {ItemKind::Radio, "radio"},
    {ItemKind::Popup, "popup"},          {ItemKind::List, "list"},
    {ItemKind::ListBox, "listbox"},      {ItemKind::TreeView, "tree"},
    {ItemKind::ScrollBar, "scroll"},     {ItemKind::ProgressBar, "progress"},
    {ItemKind::TabControl, "tabs"},      {ItemKind::PushMenu, "pushmenu"},
    {ItemKind::Separator, "separator"},
}};

bool HoldsEntries(ItemKind k) {
    return k == ItemKind::Popup || k == ItemKind::List || k == ItemKind::ListBox || k == ItemKind::TreeView ||
           k == ItemKind::PushMenu || k == ItemKind::TabControl;
}

std::vector<std::string> SplitChoices(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        if (bar == std::string::npos)
            bar = text.size();
        out.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    return out;
}

} // namespace

const char* ItemKindName(ItemKind kind) {
    for (const KindName& k : kKindNames)
        if (k.kind == kind)
            return k.name;
    return "?";
}

std::optional<ItemKind> ItemKindByName(const std::string& name) {
    for (const KindName& k : kKindNames)
        if (name == k.name)
            return k.kind;
    return std::nullopt;
}

const char* DialogEventName(DialogEventKind kind) {
    switch (kind) {
    case DialogEventKind::Init: return "init";
    case DialogEventKind::Click: return "click";
    case DialogEventKind::Change: return "change";
    case DialogEventKind::DoubleClick: return "double";
    case DialogEventKind::Idle: return "idle";
    case DialogEventKind::Close: return "close";
    case DialogEventKind::Drag: return "drag";
    case DialogEventKind::ToolData: return "tooldata";
    }
    return "?";
}

std::optional<DialogDescription> ParseDialogDescription(const std::string& text, std::string& error) {
    DialogDescription d;
    bool head = false;
    int lineNo = 0;
    for (const std::string& line : dialogtext::Lines(text)) {
        ++lineNo;
        std::vector<std::string> words;
        std::string why;
        if (!dialogtext::Words(line, words, why)) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return std::nullopt;
        }
        if (words.empty() || words[0][0] == '#')
            continue;
        auto fail = [&](const std::string& reason) {
            error = "line " + std::to_string(lineNo) + ": " + reason;
            return std::nullopt;
        };
        if (!head) {
            int32_t id = 0;
            if (words.size() < 2 || words[0] != "dialog" || !dialogtext::Number(words[1], id) || id <= 0)
                return fail("expected 'dialog ID \"Title\"'");
            d.id = id;
            d.title = words.size() > 2 ? words[2] : "";
            for (size_t i = 3; i < words.size(); ++i) {
                const std::string& w = words[i];
                const size_t comma = w.find(',');
                if (w.rfind("size=", 0) != 0 || comma == std::string::npos ||
                    !dialogtext::Number(w.substr(5, comma - 5), d.width) ||
                    !dialogtext::Number(w.substr(comma + 1), d.height) || d.width < 0 || d.height < 0)
                    return fail("bad dialog size '" + w + "'");
            }
            head = true;
            continue;
        }
        std::optional<ItemKind> kind = ItemKindByName(words[0]);
        if (!kind)
            return fail("unknown item kind '" + words[0] + "'");
        ItemDescription item;
        item.kind = *kind;
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string& w = words[i];
            if (w.rfind("group=", 0) == 0) {
                if (!dialogtext::Number(w.substr(6), item.group) || item.group < 0)
                    return fail("bad group '" + w + "'");
            } else if (w.rfind("rect=", 0) == 0) {
                std::string joined = w.substr(5);
                int32_t v[4] = {0, 0, 0, 0};
                size_t start = 0;
                for (int k = 0; k < 4; ++k) {
                    size_t comma = joined.find(',', start);
                    std::string part = joined.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                    if (!dialogtext::Number(part, v[k]) || (k < 3 && comma == std::string::npos) ||
                        (k == 3 && comma != std::string::npos))
                        return fail("bad rect '" + w + "'");
                    start = comma + 1;
                }
                item.left = v[0];
                item.top = v[1];
                item.width = v[2];
                item.height = v[3];
            } else if (w.rfind("choices=", 0) == 0) {
                item.choices = SplitChoices(w.substr(8));
            } else if (i == 1) {
                item.text = w;
            } else {
                return fail("unexpected '" + w + "'");
            }
        }
        if (d.items.size() >= dialogtext::kMaxItems)
            return fail("more than " + std::to_string(dialogtext::kMaxItems) + " items");
        d.items.push_back(std::move(item));
    }
    if (!head) {
        error = "no 'dialog' line";
        return std::nullopt;
    }
    return d;
}

Dialog::Dialog(DialogDescription description) : description_(std::move(description)) {
    frame_.width = description_.width;
    frame_.height = description_.height;
    for (const ItemDescription& d : description_.items) {
        DialogItem item;
        item.description = d;
        item.text = d.text;
        if (HoldsEntries(d.kind)) {
            item.entries = d.choices;
            item.entryValues.assign(item.entries.size(), 0);
            if (d.kind == ItemKind::TreeView)
                item.treeParents.assign(item.entries.size(), 0);
            if ((d.kind == ItemKind::Popup || d.kind == ItemKind::TabControl) && !item.entries.empty())
                item.number = 1;
        }
        item.left = d.left;
        item.top = d.top;
        item.width = d.width;
        item.height = d.height;
        items_.push_back(std::move(item));
    }
    describedItems_ = items_.size();
}

int32_t Dialog::AppendItem(ItemKind kind, const std::string& text) {
    if (items_.size() >= dialogtext::kMaxItems)
        return 0;
    DialogItem item;
    item.description.kind = kind;
    item.description.text = text.substr(0, dialogtext::kMaxTextLength);
    item.text = item.description.text;
    items_.push_back(std::move(item));
    return ItemCount();
}

bool Dialog::RemoveItemsFrom(int32_t item) {
    if (!HasItem(item) || static_cast<size_t>(item) <= describedItems_)
        return false;
    items_.resize(static_cast<size_t>(item - 1));
    return true;
}

bool Dialog::DeleteTreeNode(int32_t item, int32_t index) {
    if (!HasItem(item) || KindOf(item) != ItemKind::TreeView || index < 1 || index > EntryCount(item))
        return false;
    DialogItem& it = Item(item);
    size_t n = it.entries.size();
    // Mark the node and everything below it (a parent always comes before its children).
    std::vector<bool> gone(n + 1, false);
    gone[static_cast<size_t>(index)] = true;
    for (size_t i = static_cast<size_t>(index) + 1; i <= n; ++i)
        gone[i] = gone[static_cast<size_t>(it.treeParents[i - 1])];
    std::vector<int32_t> renumber(n + 1, 0);
    int32_t next = 0;
    for (size_t i = 1; i <= n; ++i)
        if (!gone[i])
            renumber[i] = ++next;
    std::vector<std::string> entries;
    std::vector<int32_t> values, parents;
    for (size_t i = 1; i <= n; ++i) {
        if (gone[i])
            continue;
        entries.push_back(std::move(it.entries[i - 1]));
        values.push_back(it.entryValues[i - 1]);
        parents.push_back(renumber[static_cast<size_t>(it.treeParents[i - 1])]);
    }
    it.entries = std::move(entries);
    it.entryValues = std::move(values);
    it.treeParents = std::move(parents);
    it.number = it.number >= 0 && static_cast<size_t>(it.number) <= n ? renumber[static_cast<size_t>(it.number)] : 0;
    return true;
}

bool Dialog::SetEntry(int32_t item, int32_t index, const std::string& text) {
    if (index < 1 || index > EntryCount(item))
        return false;
    DialogItem& it = Item(item);
    it.entries[static_cast<size_t>(index - 1)] = text.substr(0, dialogtext::kMaxTextLength);
    if (it.number == index && (it.description.kind == ItemKind::Popup || it.description.kind == ItemKind::PushMenu))
        it.text = it.entries[static_cast<size_t>(index - 1)];
    return true;
}

void Dialog::Move(int32_t item, int32_t left, int32_t top) {
    if (!HasItem(item))
        return;
    Item(item).left = left;
    Item(item).top = top;
}

void Dialog::Resize(int32_t item, int32_t width, int32_t height) {
    if (!HasItem(item))
        return;
    Item(item).width = width;
    Item(item).height = height;
}

DialogItem& Dialog::Item(int32_t item) {
    if (!HasItem(item))
        throw std::out_of_range("dialog " + std::to_string(Id()) + " has no item " + std::to_string(item));
    return items_[static_cast<size_t>(item - 1)];
}

const DialogItem& Dialog::Item(int32_t item) const { return const_cast<Dialog*>(this)->Item(item); }

void Dialog::SetText(int32_t item, const std::string& text) {
    if (!HasItem(item))
        return;
    DialogItem& it = Item(item);
    it.text = text.substr(0, dialogtext::kMaxTextLength);
}

std::string Dialog::GetText(int32_t item) const { return HasItem(item) ? Item(item).text : std::string(); }

void Dialog::SetNumber(int32_t item, int32_t value) {
    if (!HasItem(item))
        return;
    DialogItem& it = Item(item);
    ItemKind k = it.description.kind;
    if (k == ItemKind::ScrollBar || k == ItemKind::ProgressBar) {
        value = std::clamp(value, it.minimum, std::max(it.minimum, it.maximum));
        it.real = value;
    }
    if (HoldsEntries(k)) {
        Select(item, value);
        return;
    }
    if (k == ItemKind::CheckBox || k == ItemKind::Radio) {
        SetChecked(item, value != 0);
        return;
    }
    it.number = value;
    if (k == ItemKind::EditInt)
        it.text = std::to_string(value);
}

int32_t Dialog::GetNumber(int32_t item) const { return HasItem(item) ? Item(item).number : 0; }

void Dialog::SetReal(int32_t item, double value) {
    if (!HasItem(item))
        return;
    DialogItem& it = Item(item);
    it.real = value;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", value);
    if (it.description.kind != ItemKind::ScrollBar && it.description.kind != ItemKind::ProgressBar)
        it.text = buf;
}

double Dialog::GetReal(int32_t item) const { return HasItem(item) ? Item(item).real : 0.0; }

void Dialog::SetChecked(int32_t item, bool on) {
    if (!HasItem(item))
        return;
    DialogItem& it = Item(item);
    it.number = on ? 1 : 0;
    if (on && it.description.kind == ItemKind::Radio)
        for (int32_t i = 1; i <= ItemCount(); ++i) {
            DialogItem& other = Item(i);
            if (i != item && other.description.kind == ItemKind::Radio && other.description.group == it.description.group)
                other.number = 0;
        }
}

void Dialog::Enable(int32_t item, bool on) {
    if (HasItem(item))
        Item(item).enabled = on;
}

void Dialog::Show(int32_t item, bool on) {
    if (HasItem(item))
        Item(item).visible = on;
}

void Dialog::ClearEntries(int32_t item) {
    if (!HasItem(item))
        return;
    DialogItem& it = Item(item);
    it.entries.clear();
    it.entryValues.clear();
    it.treeParents.clear();
    it.number = 0;
}

int32_t Dialog::AppendEntry(int32_t item, const std::string& entry) {
    if (!HasItem(item) || !HoldsEntries(KindOf(item)))
        return 0;
    DialogItem& it = Item(item);
    if (it.entries.size() >= dialogtext::kMaxEntries)
        return 0;
    it.entries.push_back(entry.substr(0, dialogtext::kMaxTextLength));
    it.entryValues.push_back(0);
    if (it.description.kind == ItemKind::TreeView)
        it.treeParents.push_back(0);
    return static_cast<int32_t>(it.entries.size());
}

int32_t Dialog::AppendTreeNode(int32_t item, int32_t parent, const std::string& text) {
    if (!HasItem(item) || KindOf(item) != ItemKind::TreeView)
        return 0;
    if (parent < 0 || parent > EntryCount(item))
        return 0;
    int32_t index = AppendEntry(item, text);
    if (index > 0)
        Item(item).treeParents.back() = parent;
    return index;
}

bool Dialog::DeleteEntry(int32_t item, int32_t index) {
    if (!HasItem(item) || !HoldsEntries(KindOf(item)) || KindOf(item) == ItemKind::TreeView)
        return false;
    DialogItem& it = Item(item);
    if (index < 1 || index > static_cast<int32_t>(it.entries.size()))
        return false;
    it.entries.erase(it.entries.begin() + (index - 1));
    it.entryValues.erase(it.entryValues.begin() + (index - 1));
    if (it.number == index)
        it.number = 0;
    else if (it.number > index)
        --it.number;
    return true;
}

void Dialog::SetEntryValue(int32_t item, int32_t index, int32_t value) {
    if (index < 1 || index > EntryCount(item))
        return;
    Item(item).entryValues[static_cast<size_t>(index - 1)] = value;
}

int32_t Dialog::EntryValue(int32_t item, int32_t index) const {
    if (index < 1 || index > EntryCount(item))
        return 0;
    return Item(item).entryValues[static_cast<size_t>(index - 1)];
}

int32_t Dialog::TreeParent(int32_t item, int32_t index) const {
    if (!HasItem(item) || KindOf(item) != ItemKind::TreeView || index < 1 || index > EntryCount(item))
        return 0;
    return Item(item).treeParents[static_cast<size_t>(index - 1)];
}

int32_t Dialog::EntryCount(int32_t item) const {
    return HasItem(item) ? static_cast<int32_t>(Item(item).entries.size()) : 0;
}

std::string Dialog::Entry(int32_t item, int32_t index) const {
    if (index < 1 || index > EntryCount(item))
        return {};
    return Item(item).entries[static_cast<size_t>(index - 1)];
}

void Dialog::Select(int32_t item, int32_t index) {
    if (!HasItem(item))
        return;
    DialogItem& it = Item(item);
    it.number = std::clamp(index, 0, static_cast<int32_t>(it.entries.size()));
    if (it.number > 0 && (it.description.kind == ItemKind::Popup || it.description.kind == ItemKind::PushMenu))
        it.text = it.entries[static_cast<size_t>(it.number - 1)];
}

void Dialog::SetRange(int32_t item, int32_t minimum, int32_t maximum) {
    if (!HasItem(item))
        return;
    DialogItem& it = Item(item);
    it.minimum = minimum;
    it.maximum = std::max(minimum, maximum);
    it.number = std::clamp(it.number, it.minimum, it.maximum);
}

std::string Dialog::Describe() const {
    std::string out = "dialog " + std::to_string(Id()) + " \"" + OneLine(Title(), true) + "\"\n";
    for (int32_t i = 1; i <= ItemCount(); ++i) {
        const DialogItem& it = Item(i);
        if (!it.visible || it.description.kind == ItemKind::Separator)
            continue;
        ItemKind k = it.description.kind;
        out += "  " + std::to_string(i) + " " + ItemKindName(k);
        switch (k) {
        case ItemKind::Password:
            out += ": " + std::string(it.text.empty() ? "" : "********");
            break;
        case ItemKind::CheckBox:
        case ItemKind::Radio:
            out += std::string(it.number ? " [x] " : " [ ] ") + OneLine(it.text, true);
            break;
        case ItemKind::ScrollBar:
        case ItemKind::ProgressBar:
            out += ": " + std::to_string(it.number) + " of " + std::to_string(it.minimum) + ".." +
                   std::to_string(it.maximum);
            break;
        case ItemKind::TreeView: {
            // In tree order, each node indented below its parent; the numbers are those answers use.
            if (!it.description.text.empty())
                out += " \"" + OneLine(it.description.text, true) + "\"";
            size_t n = it.entries.size();
            std::vector<std::vector<size_t>> children(n + 1);
            for (size_t e = 0; e < n; ++e) {
                size_t parent = static_cast<size_t>(std::clamp(it.treeParents[e], 0, static_cast<int32_t>(n)));
                children[parent < e + 1 ? parent : 0].push_back(e + 1);
            }
            std::vector<std::pair<size_t, size_t>> stack;  // (entry, depth)
            for (auto r = children[0].rbegin(); r != children[0].rend(); ++r)
                stack.emplace_back(*r, 0);
            while (!stack.empty()) {
                auto [e, depth] = stack.back();
                stack.pop_back();
                bool selected = static_cast<int32_t>(e) == it.number;
                out += "\n      " + std::string(selected ? "> " : "  ") + std::to_string(e) + ". " +
                       std::string(depth * 2, ' ') + OneLine(it.entries[e - 1], true);
                for (auto c = children[e].rbegin(); c != children[e].rend(); ++c)
                    stack.emplace_back(*c, depth + 1);
            }
            break;
        }
        case ItemKind::Popup:
        case ItemKind::List:
        case ItemKind::ListBox:
        case ItemKind::PushMenu:
        case ItemKind::TabControl:
            if (!it.description.text.empty())
                out += " \"" + OneLine(it.description.text, true) + "\"";
            for (size_t e = 0; e < it.entries.size(); ++e) {
                bool selected = static_cast<int32_t>(e + 1) == it.number;
                out += "\n      " + std::string(selected ? "> " : "  ") + std::to_string(e + 1) + ". " + OneLine(it.entries[e], true);
            }
            break;
        default:
            out += ": " + OneLine(it.text, true);
            break;
        }
        if (!it.enabled)
            out += " (disabled)";
        out += "\n";
    }
    return out;
}

int32_t Dialog::Deliver(const DialogEvent& event) {
    std::string entry = DialogEventName(event.kind);
    if (event.kind != DialogEventKind::Init && event.kind != DialogEventKind::Idle)
        entry += " " + std::to_string(event.item);
    log_.push_back(std::move(entry));
    if (callback_)
        return callback_(*this, event);
    return 0;
}

void Dialog::MarkClosed(int32_t result) {
    open_ = false;
    result_ = result;
}

} // namespace host
