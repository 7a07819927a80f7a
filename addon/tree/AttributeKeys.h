// AttributeKeyTable: the 48 attribute keys of the model tree with their labels and enumeration lists, and the
// enumeration fill of an attribute from it.
#pragma once

#include <cstdint>

class CXAttribute;

struct AttributeKeyRecord {
    const char* identifier; // for people reading the table; code addresses attributes by their key
    const char* label;      // what the attribute editor and the settings pages show
    const char* enumeration; // allowed values separated by "|", empty for other attributes
};

// The record of a key, or null outside 0 to 47.
const AttributeKeyRecord* AttributeKeyTable(int32_t key);

// When the attribute's kind is 0, 4 or 5, the key lies in the table and has an enumeration list: copies the
// list into the attribute's enumeration text, makes it kind 5 and answers true; otherwise changes nothing.
bool FillEnumeration(CXAttribute& attribute, int32_t key);

// The 1-based position of text among the "|"-separated items of list (exact comparison); 0 when absent.
int32_t FindEnumerationItem(const char* list, const char* text);
// Item n (1-based) of the list into out; false when there is no such item.
bool GetEnumerationItem(const char* list, int32_t n, char* out, int32_t size);
