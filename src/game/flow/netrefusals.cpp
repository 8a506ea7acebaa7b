/*
 * Tallies refused network messages in a fixed table and decides which of them are written to the
 * log. The function for each kind of refusal passes the sender to Count, which finds or makes the
 * sender's entry and says whether a log line is due. LogCounts writes the totals, when a player
 * leaves or at the report, and marks the entry so that it is not logged again without new
 * refusals. The report also empties the table.
 */
#include "game/flow/netrefusals.h"

#include "engine/sys/debug.h"

#include <algorithm>

namespace {

enum NET_REFUSAL : int {
    NET_REFUSED_MALFORMED,
    NET_REFUSED_NOT_HOST,
    NET_REFUSED_NO_SLOT,
    NET_REFUSED_OTHERS_RECORD,
    kNetRefusals,
};

// Twice the players a session holds at once; the last entry is shared by the senders that find
// the others taken, so a player who leaves and comes back under new ids cannot add lines without
// end.
constexpr int kSenders = 16;
constexpr int kFurtherSenders = kSenders - 1;

struct SENDER {
    DWORD uPlayer;
    // Logged when the player left; counted again should it send more.
    bool boLogged;
    unsigned long long auCount[kNetRefusals];
};

SENDER gaSenders[kSenders] = {};
int gnSenders = 0;

// The entries of players of their own.
int OwnEntries()
{
    return std::min(gnSenders, kFurtherSenders);
}

// Searches only the entries with an owner, then appends while there is room. With 15 entries in
// use a new sender takes index 15; that index is outside the search, so this sender and all later
// strangers fall through to the last return and share it.
SENDER& EntryOf(DWORD player)
{
    for (int i = 0; i < OwnEntries(); ++i) {
        if (gaSenders[i].uPlayer == player)
            return gaSenders[i];
    }
    if (gnSenders < kSenders)
        gaSenders[gnSenders++] = SENDER{player, false, {}};
    return gaSenders[gnSenders - 1];
}

// Counts the refusal: true for the first of its kind from the sender.
bool Count(DWORD player, NET_REFUSAL kind)
{
    SENDER& sender = EntryOf(player);
    // A new refusal makes the totals unlogged again, so a player that sends more after leaving is
    // reported once more, with running totals and not just the difference.
    sender.boLogged = false;
    // In the shared entry only the first refusal of a kind among all its senders gives true.
    return ++sender.auCount[kind] == 1;
}

void LogCounts(SENDER& sender, bool further)
{
    const unsigned long long* count = sender.auCount;
    if (further)
        QvLog(QvFormatString("Network players beyond these: %llu messages dropped as malformed, %llu refused as not "
                             "the host's, %llu refused for want of a slot, %llu records in another's name refused",
                             count[NET_REFUSED_MALFORMED], count[NET_REFUSED_NOT_HOST], count[NET_REFUSED_NO_SLOT],
                             count[NET_REFUSED_OTHERS_RECORD]));
    else
        QvLog(QvFormatString("Network player %u: %llu messages dropped as malformed, %llu refused as not the host's, "
                             "%llu refused for want of a slot, %llu records in another's name refused",
                             static_cast<unsigned>(sender.uPlayer), count[NET_REFUSED_MALFORMED],
                             count[NET_REFUSED_NOT_HOST], count[NET_REFUSED_NO_SLOT],
                             count[NET_REFUSED_OTHERS_RECORD]));
    sender.boLogged = true;
}

}  // namespace

void NetRefusals_Malformed(DWORD player, const char* why, std::uint32_t type, DWORD size)
{
    if (Count(player, NET_REFUSED_MALFORMED))
        QvLog(QvFormatString("Network message dropped, %s: type %u, %u bytes, from player %u; its later ones are only "
                             "counted",
                             why, type, static_cast<unsigned>(size), static_cast<unsigned>(player)));
}

void NetRefusals_NotHost(DWORD player, std::uint32_t type)
{
    if (Count(player, NET_REFUSED_NOT_HOST))
        QvLog(QvFormatString("Network message of type %u refused: player %u is not the host; its later ones are only "
                             "counted",
                             type, static_cast<unsigned>(player)));
}

void NetRefusals_NoSlot(DWORD player, std::uint32_t type)
{
    if (Count(player, NET_REFUSED_NO_SLOT))
        QvLog(QvFormatString("Network message of type %u from player %u, who has no slot; its later ones are only "
                             "counted",
                             type, static_cast<unsigned>(player)));
}

void NetRefusals_OthersRecord(DWORD player, DWORD named)
{
    if (Count(player, NET_REFUSED_OTHERS_RECORD))
        QvLog(QvFormatString("Network player record refused: player %u sent one in the name of player %u; its later "
                             "ones are only counted",
                             static_cast<unsigned>(player), static_cast<unsigned>(named)));
}

void NetRefusals_PlayerLeft(DWORD player)
{
    // The shared entry is not searched, since its counts may belong to several players; they wait
    // for NetRefusals_Report.
    for (int i = 0; i < OwnEntries(); ++i) {
        if (gaSenders[i].uPlayer == player && !gaSenders[i].boLogged)
            LogCounts(gaSenders[i], false);
    }
}

void NetRefusals_Report()
{
    for (int i = 0; i < gnSenders; ++i) {
        if (!gaSenders[i].boLogged)
            LogCounts(gaSenders[i], i == kFurtherSenders);
    }
    // Only the number in use is reset; EntryOf overwrites an entry whole when it next hands it
    // out.
    gnSenders = 0;
}
