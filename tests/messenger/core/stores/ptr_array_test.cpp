#include "messenger/core/stores/ptr_array.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "messenger/core/stores/data_obj.h"

namespace orvi {
namespace {

struct Item {
    int key;
    int tag;
};
std::int64_t ItemKey(const Item& i) { return i.key; }

std::shared_ptr<Item> MakeItem(int key, int tag = 0) { return std::make_shared<Item>(Item{key, tag}); }

TEST(PtrArrayTest, AddRefusesNullAndDuplicates) {
    CPtrArrayEx<Item> a;
    auto x = MakeItem(1);
    EXPECT_EQ(a.Add(x), 0);
    EXPECT_EQ(a.Add(x), 0);
    EXPECT_EQ(a.Add(nullptr), 0);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a.Find(x.get()), x);
    EXPECT_EQ(a.Find(static_cast<const Item*>(nullptr)), nullptr);
}

TEST(PtrArrayTest, FindIfScansNewestFirstAndRemoves) {
    CPtrArrayEx<Item> a;
    int calls = 0;
    EXPECT_EQ(a.FindIf([&](const Item&) { return ++calls, true; }), nullptr);
    EXPECT_EQ(calls, 0);  // empty array: the predicate is never called

    auto older = MakeItem(5, 1), newer = MakeItem(5, 2), other = MakeItem(6);
    a.Add(older);
    a.Add(newer);
    a.Add(other);
    auto found = a.FindIf([](const Item& i) { return i.key == 5; });
    EXPECT_EQ(found, newer);

    std::weak_ptr<Item> weak = newer;
    newer.reset();
    auto removed = a.FindIf([](const Item& i) { return i.key == 5; }, true);
    ASSERT_TRUE(removed);  // removed from the array, alive in the result
    EXPECT_EQ(removed->tag, 2);
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(a.Find(removed.get()), nullptr);
}

TEST(PtrArrayTest, CallbackExceptionsEndTheWalkAndReleaseTheLock) {
    CPtrArrayEx<Item> a;
    for (int i = 0; i < 5; ++i) a.Add(MakeItem(i));
    int seen = 0;
    a.ForEach([&](const std::shared_ptr<Item>& e) {
        ++seen;
        if (e->key == 2) throw std::runtime_error("stop");
    });
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(a.FindIf([](const Item&) -> bool { throw 1; }), nullptr);
    // The lock was released: another thread can take it.
    std::thread t([&] { EXPECT_EQ(a.GetCount(), 5); });
    t.join();
}

TEST(PtrArrayTest, CallbacksMayUseTheSameArray) {
    CPtrArrayEx<Item> a;
    a.Add(MakeItem(1));
    a.Add(MakeItem(2));
    int inner = 0;
    a.ForEach([&](const std::shared_ptr<Item>&) {
        inner += a.GetCount();
        a.GetAt(0);
    });
    EXPECT_EQ(inner, 4);
    // Removing during the walk ends it within the remaining count.
    int walked = 0;
    a.ForEach([&](const std::shared_ptr<Item>& e) {
        ++walked;
        a.Find(e.get(), true);
    });
    EXPECT_EQ(walked, 1);
    EXPECT_EQ(a.GetCount(), 1);
}

TEST(PtrArrayTest, GetAtChecksTheRange) {
    CPtrArrayEx<Item> a;
    a.Add(MakeItem(7));
    EXPECT_EQ(a.GetAt(-1), nullptr);
    EXPECT_EQ(a.GetAt(1), nullptr);
    EXPECT_EQ(a.GetAt(0)->key, 7);
}

TEST(PtrArrayTest, KeyIndexFollowsAddsAndRemovals) {
    CPtrArrayEx<Item> a(nullptr, &ItemKey);
    auto first = MakeItem(3, 1), second = MakeItem(3, 2);
    a.Add(first);
    a.Add(second);
    EXPECT_EQ(a.FindByKey(3), second);  // newest wins, as in a scan from the end
    a.Find(second.get(), true);
    EXPECT_EQ(a.FindByKey(3), first);  // the older one takes its place
    EXPECT_EQ(a.RemoveByKey(3), first);
    EXPECT_EQ(a.FindByKey(3), nullptr);
    a.Add(MakeItem(4));
    a.FindIf([](const Item& i) { return i.key == 4; }, true);
    EXPECT_EQ(a.FindByKey(4), nullptr);
    a.Add(MakeItem(9));
    a.RemoveAll();
    EXPECT_EQ(a.FindByKey(9), nullptr);
    EXPECT_TRUE(a.IsEmpty());
}

TEST(PtrArrayTest, IndexedAddAndRemoveIfWithEqualKeys) {
    // The index alone answers the duplicate test: an element already in the array is
    // refused whether or not it is the one indexed for its key.
    CPtrArrayEx<Item> a(nullptr, &ItemKey);
    auto old3 = MakeItem(3, 1), new3 = MakeItem(3, 2), five = MakeItem(5), seven = MakeItem(7);
    for (const auto& e : {old3, five, new3, seven}) a.Add(e);
    a.Add(old3);  // present, though the index holds new3
    a.Add(new3);
    EXPECT_EQ(a.GetCount(), 4);
    EXPECT_TRUE(a.Modify(old3.get(), [](Item& i) { i.tag = 10; }));
    EXPECT_FALSE(a.Modify(MakeItem(3).get(), [](Item&) {}));

    // Removing the indexed element of a key hands its place to the other one of that key.
    auto gone = a.RemoveIf([](const Item& i) { return i.tag == 2 || i.key == 7; });
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_EQ(gone[0], new3);
    EXPECT_EQ(gone[1], seven);
    EXPECT_EQ(a.FindByKey(3), old3);
    EXPECT_EQ(a.FindByKey(7), nullptr);
    EXPECT_EQ(a.FindByKey(5), five);
    EXPECT_EQ(a.GetAt(0), old3);
    EXPECT_EQ(a.GetAt(1), five);
    // What went may come back.
    a.Add(seven);
    EXPECT_EQ(a.FindByKey(7), seven);
    EXPECT_TRUE(a.RemoveIf([](const Item&) { return false; }).empty());

    // Without a key function the address set does the same work.
    CPtrArrayEx<Item> plain;
    plain.Reserve(8);
    plain.Add(five);
    plain.Add(five);
    EXPECT_EQ(plain.GetCount(), 1);
    EXPECT_EQ(plain.RemoveIf([](const Item&) { return true; }).size(), 1u);
    plain.Add(five);
    EXPECT_EQ(plain.GetCount(), 1);
}

TEST(PtrArrayTest, SortIsStable) {
    CPtrArrayEx<Item> a;
    for (auto [k, t] : {std::pair{3, 0}, {1, 1}, {2, 2}, {1, 3}}) a.Add(MakeItem(k, t));
    a.Sort([](const Item& x, const Item& y) { return x.key < y.key; });
    std::vector<int> tags;
    a.ForEach([&](const std::shared_ptr<Item>& e) { tags.push_back(e->tag); });
    EXPECT_EQ(tags, (std::vector<int>{1, 3, 2, 0}));
}

TEST(NvUIntArrayTest, AddUnique) {
    CNvUIntArray a;
    EXPECT_EQ(a.AddUnique(9), 0);  // appended at index 0
    EXPECT_EQ(a.AddUnique(9), 0);  // already there
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.AddUnique(4), 1);
}

TEST(NvUIntArrayTest, AddFromText) {
    struct Case {
        const char* text;
        std::vector<unsigned int> want;
    } cases[] = {
        {"3,5,3", {3, 5}},
        {"", {}},           // never user 0
        {" 7 , 8 ", {7, 8}},
        {"1,,2,", {1, 2}},  // empty pieces name nobody
        {"x,0", {0}},       // a piece without digits reads as 0 (as does "0")
    };
    for (const auto& c : cases) {
        CNvUIntArray a;
        EXPECT_TRUE(a.AddFromText(c.text));
        EXPECT_EQ(a.Values(), c.want) << c.text;
    }
}

TEST(NvUIntArrayTest, SameSet) {
    EXPECT_TRUE((CNvUIntArray{1, 2}).SameSet(CNvUIntArray{2, 1}));
    EXPECT_TRUE((CNvUIntArray{1, 1}).SameSet(CNvUIntArray{1, 2}));
    EXPECT_FALSE((CNvUIntArray{1, 2}).SameSet(CNvUIntArray{1, 2, 3}));
    EXPECT_FALSE((CNvUIntArray{1, 4}).SameSet(CNvUIntArray{1, 2}));
    EXPECT_TRUE(CNvUIntArray{}.SameSet(CNvUIntArray{}));
}

TEST(HelpersTest, IsAllDigits) {
    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123"));
    EXPECT_FALSE(IsAllDigits("12a"));
    EXPECT_FALSE(IsAllDigits("-1"));
    EXPECT_FALSE(IsAllDigits(" 1"));
}

TEST(HelpersTest, ThreadParamOwnsItsText) {
    auto p = std::make_unique<CThreadParam>(WindowHandle(), std::string(1000, 'x'), 7);
    std::unique_ptr<CThreadParam> received = std::move(p);  // handed to the worker
    EXPECT_EQ(received->text.size(), 1000u);
    EXPECT_EQ(received->value, 7);
    EXPECT_FALSE(received->owner.IsWindow());
    // Freed with the block (LeakSanitizer checks that nothing stays behind).
}

TEST(HelpersTest, PumpMessagesRunsWaitingCallsOnTheUiThread) {
    auto dispatcher = std::make_shared<QueueDispatcher>();
    SetUiDispatcher(dispatcher);
    int ran = 0;
    dispatcher->Post([&] { ++ran; });
    dispatcher->Post([&] { ++ran; });
    PumpMessages();
    EXPECT_EQ(ran, 2);
    std::thread t([&] {
        dispatcher->Post([&] { ++ran; });
        PumpMessages();  // not the UI thread: nothing runs here
    });
    t.join();
    EXPECT_EQ(ran, 2);
    PumpMessages();
    EXPECT_EQ(ran, 3);
    SetUiDispatcher(nullptr);
    PumpMessages();  // no dispatcher: nothing happens
}

}  // namespace
}  // namespace orvi
