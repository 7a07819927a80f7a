// Texts handed out to callers: whole and theirs until released, whatever is read, released or closed meanwhile;
// released slots serve the next texts; the pool's blocks go when nothing pooled is out at a close.
#include "EdmkitFixture.h"

#include "core/HandedOutTexts.h"

#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TEXTS_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXTS_TEST_ASAN 1
#endif
#endif
#ifdef TEXTS_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

using namespace edmkit_test;
namespace texts = edmkit::texts;

namespace {

class HandedOutTextsTest : public EdmkitTest {
protected:
    SdaiInstance Named(const std::string& name) {
        SdaiInstance p = New("Point");
        sdaiPutAttr(p, Attr("Point", "Name"), sdaiSTRING, name.c_str());
        return p;
    }
    char* ReadName(SdaiInstance p) {
        char* text = nullptr;
        EXPECT_NE(sdaiGetAttr(p, Attr("Point", "Name"), sdaiSTRING, &text), nullptr);
        return text;
    }
};

TEST_F(HandedOutTextsTest, ATextStaysTheCallersUntilReleasedAndItsSlotThenServesTheNext) {
    const size_t outBefore = texts::PooledTextsOut();
    const SdaiInstance wall = Named("Wall one"), slab = Named("Slab two"), roof = Named(std::string(100, 'r'));
    char* kept = ReadName(wall);
    ASSERT_STREQ(kept, "Wall one");
    EXPECT_EQ(texts::PooledTextsOut(), outBefore + 1);

    // Texts of the same slot size and of another, read and released many times over.
    for (int k = 0; k < 1000; ++k) {
        char* other = ReadName(k % 2 ? slab : roof);
        ASSERT_STREQ(other, k % 2 ? "Slab two" : std::string(100, 'r').c_str());
        edmiFree(other);
    }
    EXPECT_STREQ(kept, "Wall one");
    // A released slot is the next handed out of its size.
    char* first = ReadName(slab);
    edmiFree(first);
    char* second = ReadName(slab);
    EXPECT_EQ(second, first);
    EXPECT_STREQ(second, "Slab two");
    edmiFree(second);

    // The model and the database closed: the text out keeps its block.
    ASSERT_EQ(sdaiCloseModel(model), 0);
    ASSERT_EQ(edmiCloseDatabase("secret"), 0);
    EXPECT_STREQ(kept, "Wall one");
    EXPECT_GE(texts::BlocksHeld(), 1u);
    edmiFree(kept);
    EXPECT_EQ(texts::PooledTextsOut(), outBefore);

    // With nothing out, the next close frees the blocks.
    ASSERT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), 0);
    ASSERT_EQ(edmiCloseDatabase("secret"), 0);
    if (outBefore == 0) {
        EXPECT_EQ(texts::BlocksHeld(), 0u);
    }
}

// Every length around the slot sizes, read as a text and as a select's text, held at once: each reads back whole.
TEST_F(HandedOutTextsTest, TextsOfEveryLengthAroundTheSlotSizesReadBackWhole) {
    const size_t lengths[] = {0, 1, 30, 31, 32, 63, 64, 127, 128, 200, 254, 255, 256, 1000};
    const size_t outBefore = texts::PooledTextsOut();
    std::vector<std::string> names;
    std::vector<char*> read;
    size_t pooled = 0;
    for (size_t n : lengths) {
        std::string name(n, 'a');
        for (size_t i = 0; i < n; ++i)
            name[i] = char('a' + (i * 7 + n) % 26);
        const SdaiInstance p = Named(name);
        read.push_back(ReadName(p));
        SdaiSelect select{};
        ASSERT_NE(sdaiGetAttr(p, Attr("Point", "Name"), sdaiADB, &select), nullptr);
        ASSERT_EQ(select.type, sdaiSTRING);
        read.push_back(select.value.stringVal);
        names.push_back(name);
        names.push_back(name);
        if (n + 1 <= texts::kLongestSlot)
            pooled += 2;
    }
    EXPECT_EQ(texts::PooledTextsOut(), outBefore + pooled);
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(std::string(read[i]), names[i]) << "text " << i;
    for (char* text : read)
        edmiFree(text);
    EXPECT_EQ(texts::PooledTextsOut(), outBefore);
    edmiFree(nullptr); // nothing to release
}

// More texts out at once than the pool holds: the rest come from the heap, and all are released alike, also from
// another thread.
TEST_F(HandedOutTextsTest, TextsBeyondThePoolComeFromTheHeapAndAllAreReleasedAlike) {
    const std::string name(200, 'n');
    const SdaiInstance p = Named(name);
    const size_t slotsOfThatSize = texts::kMaxBlocks * (texts::kBlockBytes / texts::kLongestSlot);
    std::vector<char*> read(slotsOfThatSize + 500);
    for (char*& text : read)
        text = ReadName(p);
    for (char* text : read)
        ASSERT_EQ(std::string(text), name);
    EXPECT_LE(texts::BlocksHeld(), texts::kMaxBlocks);
    std::thread other([&] {
        for (size_t i = 0; i < read.size(); i += 2)
            edmiFree(read[i]);
    });
    other.join();
    for (size_t i = 1; i < read.size(); i += 2)
        edmiFree(read[i]);
    char* again = ReadName(p);
    EXPECT_EQ(std::string(again), name);
    edmiFree(again);
}

#ifdef TEXTS_TEST_ASAN
// Under the address sanitizer a pooled text's bytes are open and the rest of its slot is not, and a released text
// is closed whole, so that reads past a text or after its release are caught as they are for heap texts.
TEST_F(HandedOutTextsTest, UnderTheAddressSanitizerOnlyATextsOwnBytesAreOpen) {
    for (const std::string& name : {std::string("ab"), std::string(20, 'x'), std::string(100, 'y')}) {
        const SdaiInstance p = Named(name);
        char* released = ReadName(p);
        edmiFree(released);
        EXPECT_TRUE(__asan_address_is_poisoned(released)) << name.size();
        char* text = ReadName(p); // the same slot again
        ASSERT_EQ(text, released);
        EXPECT_EQ(__asan_region_is_poisoned(text, name.size() + 1), nullptr) << name.size();
        EXPECT_TRUE(__asan_address_is_poisoned(text + name.size() + 1)) << name.size();
        edmiFree(text);
    }
}
#endif

// A pooled text released twice would sit on its free list twice and later be handed to two callers: the release
// stops the process with a message instead, as the heap does for a block freed twice. So does an address inside
// a text. A text released once and handed out again may be released again.
TEST_F(HandedOutTextsTest, ATextReleasedTwiceStopsTheProcessWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SdaiInstance wall = Named("Wall one");
    char* again = ReadName(wall);
    edmiFree(again);
    char* next = ReadName(wall);
    ASSERT_EQ(next, again); // the slot served the next text
    edmiFree(next);
    EXPECT_DEATH(
        {
            char* text = ReadName(wall);
            edmiFree(text);
            edmiFree(text);
        },
        "released before");
    EXPECT_DEATH(
        {
            char* text = ReadName(wall);
            edmiFree(text + 1);
        },
        "inside a text");
}

} // namespace
