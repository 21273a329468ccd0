// Loading a large organisation into the stores from record texts, and lookups by
// sequence number, beside a plain std::unordered_map fill of the same records.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <random>
#include <unordered_map>

#include "messenger/core/stores/stores.h"

namespace orvi {
namespace {

constexpr int kBuddies = 500;
constexpr int kRooms = 200;
constexpr int kLookups = 100000;

// The record texts of one organisation. Each string is one record with its fields separated by the
// backspace character, written \b in the literals below; members pairs a room's id with the lines
// of its members.
struct OrgTexts {
    std::vector<std::string> users, depts, links, buddies, buddyUsers, rooms;
    std::vector<std::pair<std::int64_t, std::vector<std::string>>> members;
};

// The organisation of kUsers users in kUsers / 10 departments (built once per size).
const OrgTexts& Texts(int kUsers) {
    // A std::map keeps its elements in place when others are added, so a reference returned for
    // one size stays valid after another size is built.
    static std::map<int, OrgTexts> made;
    auto found = made.find(kUsers);
    if (found != made.end()) return found->second;
    const int kDepts = kUsers / 10;
    OrgTexts& t = made[kUsers];
    {
        const char* family[] = {"김", "이", "박", "최", "정", "강", "조", "윤"};
        const char* given[] = {"민준", "서연", "도윤", "하은", "지호", "수아"};
        // Numbers start at 1 here and in the loops below. The sixth field is d / 10, so
        // departments 1 to 9 carry 0 and department 25 carries 2.
        for (int d = 1; d <= kDepts; ++d)
            t.depts.push_back(std::to_string(d) + "\b영업" + std::to_string(d) + "팀\bC01\bD\b1\b" +
                              std::to_string(d / 10) + "\b" + std::to_string(1000 + d) + "\b" +
                              std::to_string(d % 4 + 1) + "\bY");
        for (int u = 1; u <= kUsers; ++u) {
            const std::string s = std::to_string(u);
            const std::string name = std::string(family[u % 8]) + given[u % 6];
            t.users.push_back(s + "\b" + name + "\b/photo/" + s + ".jpg\b대리\b오늘도 화이팅\bC01\b010-1234-" + s +
                              "\b" + std::to_string(2000 + u % 8000) + "\buser" + s + "@orvi.example\bX\b" +
                              std::to_string(u % 100) + "\bY");
            // Spreads the users evenly, ten to a department. With 1,000 departments user 1 goes to
            // department 2, user 999 to 1000 and user 1000 to 1.
            t.links.push_back(std::to_string(u % kDepts + 1) + "\b" + s + "\bY\bY\b" + s);
        }
        // Steps of 19 pick buddies spread over the users: 20, 39, 58 and so on. For 10,000 users
        // the highest product is 500 * 19 = 9500, below the modulus, so no user is picked twice.
        // Every fifth buddy gets Y in the second field.
        for (int b = 1; b <= kBuddies; ++b) {
            const int u = b * 19 % kUsers + 1;
            const std::string s = std::to_string(u);
            t.buddies.push_back(s + "\b" + (b % 5 ? "N" : "Y") + "\bY");
            t.buddyUsers.push_back(s + "\b이름" + s + "\b/photo/" + s + ".jpg\b과장\b\bC01\b010\b3000\bb" + s +
                                   "@orvi.example\bO\b영업1팀\bN\bY\bY\btext\bOrvi");
        }
        for (int r = 1; r <= kRooms; ++r) {
            // The room ids lie beyond the 32-bit range, so they have to stay 64-bit wherever they
            // are keys.
            const std::int64_t id = 1000000000000LL + r;
            t.rooms.push_back(std::to_string(id) + "\b" + (r % 3 ? "M" : "S") + "\b\bC\b안녕하세요 <b>\b2024" +
                              std::to_string(100000 + r * 37 % 9000) + "\b5\b0\bN\bY");
            std::vector<std::string> m;
            // Five different existing users for each room; room 1 gets 8, 139, 270, 401 and 532.
            // The step of 131 keeps them apart.
            for (int k = 0; k < 5; ++k) {
                const std::string s = std::to_string((r * 7 + k * 131) % kUsers + 1);
                m.push_back(s + "\b" + s + "\b\bY\b" + std::to_string(k));
            }
            t.members.emplace_back(id, std::move(m));
        }
    }
    return t;
}

// The four stores that one sign-in fills, made fresh for each load so that no records remain from
// an earlier one.
struct Loaded {
    COrgManger org;
    CBuddyManager buddies;
    CRoomManager rooms;
    CStInfoTable status;
};

// What the download chain does with the lines of one sign-in.
void Load(Loaded& s, const OrgTexts& t) {
    // The three kinds of organisation line are all handed over before the single ApplyPending().
    // The buddy and member lines further down then concern users the organisation already has.
    for (const auto& l : t.users) s.org.AddPendingUserLine(l);
    for (const auto& l : t.depts) s.org.AddPendingDeptLine(l);
    for (const auto& l : t.links) s.org.AddPendingLinkLine(l);
    s.org.ApplyPending();
    for (const auto& l : t.buddies) s.buddies.AddRecord(l);
    for (const auto& l : t.buddyUsers) {
        // The record returned by the organisation store is passed on to the buddy store, so this
        // step has to come before SetBuddy.
        auto u = s.org.AddUserRecord(l, USER_LAYOUT_BUDDY, false);
        s.buddies.SetBuddy(u, false, true);
        // The guard is held while the name and status are read from the shared record, and is
        // released at the end of each pass.
        RecordGuard g = u->Guard();
        s.status.AppendStInfo({std::to_string(u->key), u->name, "X", "X", u->mobileStatus});
    }
    for (const auto& l : t.rooms) s.rooms.AddRoomRecord(l, false);
    for (const auto& [id, lines] : t.members) {
        // The rooms must be loaded before this. Texts builds the room lines and the member lists
        // from the same ids, and the result is used without a null test, so the two have to stay
        // in step.
        auto room = s.rooms.FindRoom(id);
        for (const auto& l : lines) {
            s.org.AddUserRecord(l, USER_LAYOUT_MEMBER, false);
            room->AddMemberRecord(l);
        }
    }
    s.rooms.SortByTime();
}

// Counter heap_bytes_per_user: what the loaded stores hold on the heap (malloc's count of
// bytes in use, after the load minus before it), per user.
void BM_LoadOrganisation(benchmark::State& state) {
    // The texts are made before the timed loop, so neither their building nor their memory enters
    // the figures.
    const OrgTexts& t = Texts(static_cast<int>(state.range(0)));
    double perUser = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto s = std::make_unique<Loaded>();
        Load(*s, t);
        benchmark::DoNotOptimize(s->org.Users().GetCount());
        state.PauseTiming();  // the teardown is not part of the load
        // Taken while the stores are still alive, since after the reset the difference would be
        // gone. The counter shows the value of the last iteration.
        perUser = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(t.users.size());
        s.reset();
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_user"] = perUser;
    state.SetLabel("floor=BM_UnorderedMapFill/" + std::to_string(state.range(0)));
}

// The same records parsed with the same SetData into plain maps, without locks, shared
// records or the stores' order.
void BM_UnorderedMapFill(benchmark::State& state) {
    const OrgTexts& t = Texts(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<int, CUserObj> users;
        std::unordered_map<int, CDeptObj> depts;
        std::unordered_map<std::int64_t, CLinkObj> links;
        std::unordered_map<int, CBuddyObj> buddies;
        std::unordered_map<std::int64_t, std::vector<CRoomUserObj>> members;
        for (const auto& l : t.users) {
            CStringArray f = rectext::Split(l);
            // Indexing creates an empty object for a new number and SetData fills it. The buddy
            // and member passes below name users that already exist, so they parse into the same
            // objects with another layout.
            users[rectext::ToInt(f[0])].SetData(f, USER_LAYOUT_ORG, false);
        }
        for (const auto& l : t.depts) {
            CStringArray f = rectext::Split(l);
            depts[rectext::ToInt(f[0])].SetData(f);
        }
        for (const auto& l : t.links) {
            CStringArray f = rectext::Split(l);
            // The key is made from department and user together, so a link is identified by the
            // pair.
            links[LinkKeyOf(rectext::ToInt(f[0]), rectext::ToInt(f[1]))].SetData(f);
        }
        for (const auto& l : t.buddies) {
            CStringArray f = rectext::Split(l);
            buddies[rectext::ToInt(f[0])].SetData(f);
        }
        for (const auto& l : t.buddyUsers) {
            CStringArray f = rectext::Split(l);
            users[rectext::ToInt(f[0])].SetData(f, USER_LAYOUT_BUDDY, false);
        }
        for (const auto& [id, lines] : t.members)
            for (const auto& l : lines) {
                CStringArray f = rectext::Split(l);
                users[rectext::ToInt(f[0])].SetData(f, USER_LAYOUT_MEMBER, false);
                members[id].emplace_back().SetData(f);
            }
        benchmark::DoNotOptimize(users.size());
        state.PauseTiming();
        {
            // The moved maps die at the closing brace, so freeing the users and links falls into
            // the pause.
            auto gone = std::move(users);
            auto gone2 = std::move(links);
        }
        state.ResumeTiming();
    }
}

// The fixed seed gives the same keys in the same order for a given size, so the lookup benchmarks
// can be compared with each other. For 10,000 users the keys run from 1 to 11,000, and those above
// 10,000 find nothing.
std::vector<int> LookupKeys(int kUsers) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> dist(1, kUsers + kUsers / 10);  // about 9% misses
    std::vector<int> keys(kLookups);
    for (auto& k : keys) k = dist(rng);
    return keys;
}

void BM_FindUserBySeq(benchmark::State& state) {
    Loaded s;
    Load(s, Texts(static_cast<int>(state.range(0))));
    const auto keys = LookupKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int found = 0;
        // Adding up the hits gives each lookup a result that is used, so the compiler cannot drop
        // the loop.
        for (int k : keys) found += s.org.FindUser(k) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    state.SetLabel("floor=BM_UnorderedMapLookup/" + std::to_string(state.range(0)));
}

void BM_GetUserCopyBySeq(benchmark::State& state) {
    Loaded s;
    Load(s, Texts(static_cast<int>(state.range(0))));
    const auto keys = LookupKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t n = 0;
        // Reading the name's length makes use of each copy; a missing user gives an empty result
        // and adds nothing.
        for (int k : keys)
            if (auto u = s.org.GetUserCopy(k)) n += u->name.size();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_GetUserDeptName(benchmark::State& state) {
    Loaded s;
    Load(s, Texts(static_cast<int>(state.range(0))));
    const auto keys = LookupKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t n = 0;
        // Misses are not filtered out here, so the time includes what the store does for an
        // unknown user.
        for (int k : keys) n += s.org.GetUserDeptName(k).size();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

// The floor for BM_FindUserBySeq. The user lines alone are enough, because the buddies and members
// add no new numbers; both benchmarks therefore look up the same keys among the same set of users.
void BM_UnorderedMapLookup(benchmark::State& state) {
    std::unordered_map<int, CUserObj> users;
    for (const auto& l : Texts(static_cast<int>(state.range(0))).users) {
        CStringArray f = rectext::Split(l);
        users[rectext::ToInt(f[0])].SetData(f, USER_LAYOUT_ORG, false);
    }
    const auto keys = LookupKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int found = 0;
        for (int k : keys) found += users.find(k) != users.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

// Loads and lookups are registered with the same two sizes, because the labels name the floor
// benchmark by size and that entry has to exist.
BENCHMARK(BM_LoadOrganisation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindUserBySeq)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetUserCopyBySeq)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetUserDeptName)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapLookup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvi

BENCHMARK_MAIN();
