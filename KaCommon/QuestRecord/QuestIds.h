#pragma once
// The quest records by index and the flags the quests keep in them: one name
// for each record and each flag a script, a service or a rule reads. Record
// indices and flag numbers are in saves and on the wire: they never change.
// The flags every quest shares are in QuestRecord.h. The rules test
// RowIdsRules holds each QUESTID_ and QUESTINDEX_ constant to the quest chart
// (a quest id and its record share the name after the prefix).

// ---------------------------------------------------------------------------
// Records (0..40; 34 is not used)
// ---------------------------------------------------------------------------
constexpr int QUESTINDEX_A1_WELCOME = 0;       // the elder's welcome
constexpr int QUESTINDEX_A1_CLEARING = 1;      // clear level 8
constexpr int QUESTINDEX_A1_BOSS = 2;          // the boss of level 17; then NPC 150 hires out
constexpr int QUESTINDEX_A1_RETURNED_ITEM = 3; // the returned item; its reward improves an item
constexpr int QUESTINDEX_A1_STONES = 4;        // scroll, book, stones and the captive; its reward identifies
constexpr int QUESTINDEX_A1_GUARD = 5;         // kill, guard, report
constexpr int QUESTINDEX_A1_LAST = 6;          // the act's end: travel to act 2 opens
constexpr int QUESTINDEX_A1_TRAVEL = 7;        // marked done by the travel to act 2
constexpr int QUESTINDEX_A2_GUIDE = 8;         // the first talk with the caravan guide
constexpr int QUESTINDEX_A2_BOOK = 9;          // the physician's quest that earns the book
constexpr int QUESTINDEX_A2_ITEMS = 10;        // the act's quest items through the game
constexpr int QUESTINDEX_A2_CHEST = 11;        // the chest and the special environment cycle
constexpr int QUESTINDEX_A2_PASSAGE = 12;      // the staff and the passage to the tomb
constexpr int QUESTINDEX_A2_TOMB = 13;         // the monster met in the tomb
constexpr int QUESTINDEX_A2_LAST = 14;         // the act's end: travel to act 3 opens
constexpr int QUESTINDEX_A2_TRAVEL = 15;       // marked done by the travel to act 3
constexpr int QUESTINDEX_A3_GUIDE = 16;        // the first talk with the old guide
constexpr int QUESTINDEX_A3_BOOK = 17;         // the scholar's book
constexpr int QUESTINDEX_A3_ITEMS = 18;        // the captain's five items and the restored flail
constexpr int QUESTINDEX_A3_DAGGER = 19;       // the altar, the chieftain's dagger, the ring or hireling
constexpr int QUESTINDEX_A3_FIGURINE = 20;     // the figurine the scholar gilds
constexpr int QUESTINDEX_A3_HUNT = 21;         // the three superuniques; the feared targets after it
constexpr int QUESTINDEX_A3_LAST = 22;         // the act's end: the gate opens
constexpr int QUESTINDEX_A3_TRAVEL = 23;       // marked done by the travel to act 4
constexpr int QUESTINDEX_A4_FIRST_WORD = 24;   // the act-4 town's first word
constexpr int QUESTINDEX_A4_CAPTAIN = 25;      // the captain's hunt
constexpr int QUESTINDEX_A4_LAST = 26;       // the five switches; the act's end, the game's without expansion
constexpr int QUESTINDEX_A4_STONE = 27;      // the smith's stone
constexpr int QUESTINDEX_A4_TRAVEL = 28;     // marked done by the travel to act 5
constexpr int QUESTINDEX_A1_BARD = 29;       // the bard's hints
constexpr int QUESTINDEX_A2_HINTS = 30;      // a town character's hints
constexpr int QUESTINDEX_A2_LATE_HINT = 31;  // a town character's hint late in the act
constexpr int QUESTINDEX_A3_WALKER = 32;     // the walker and his markers
constexpr int QUESTINDEX_A4_SMITH_WORD = 33; // the smith's word about the act-4 work
constexpr int QUESTINDEX_A5_HUNT = 35;       // the first hunt; its reward is the socket service
constexpr int QUESTINDEX_A5_CAPTIVES = 36;   // the captives; its reward opens hiring
constexpr int QUESTINDEX_A5_PRISONER = 37;   // the frozen prisoner
constexpr int QUESTINDEX_A5_PORTAL = 38;     // the smith's portal; its reward is the naming service
constexpr int QUESTINDEX_A5_RITUAL = 39;     // the altar ritual
constexpr int QUESTINDEX_A5_LAST = 40;       // the act's end, the game's with expansion
constexpr int QUESTINDEX_LAST = QUESTINDEX_A5_LAST;

// ---------------------------------------------------------------------------
// Quest ids: the game's quests, named as their records are (id 30 is not
// used). From act 2 on a quest's id and its record index differ.
// ---------------------------------------------------------------------------
constexpr int QUESTID_A1_WELCOME = 0;
constexpr int QUESTID_A1_CLEARING = 1;
constexpr int QUESTID_A1_BOSS = 2;
constexpr int QUESTID_A1_RETURNED_ITEM = 3;
constexpr int QUESTID_A1_STONES = 4;
constexpr int QUESTID_A1_GUARD = 5;
constexpr int QUESTID_A1_LAST = 6;
constexpr int QUESTID_A2_GUIDE = 7;
constexpr int QUESTID_A2_BOOK = 8;
constexpr int QUESTID_A2_ITEMS = 9;
constexpr int QUESTID_A2_CHEST = 10;
constexpr int QUESTID_A2_PASSAGE = 11;
constexpr int QUESTID_A2_TOMB = 12;
constexpr int QUESTID_A2_LAST = 13;
constexpr int QUESTID_A3_GUIDE = 14;
constexpr int QUESTID_A3_BOOK = 15;
constexpr int QUESTID_A3_ITEMS = 16;
constexpr int QUESTID_A3_DAGGER = 17;
constexpr int QUESTID_A3_FIGURINE = 18;
constexpr int QUESTID_A3_HUNT = 19;
constexpr int QUESTID_A3_LAST = 20;
constexpr int QUESTID_A4_FIRST_WORD = 21;
constexpr int QUESTID_A4_CAPTAIN = 22;
constexpr int QUESTID_A4_LAST = 23;
constexpr int QUESTID_A4_STONE = 24;
constexpr int QUESTID_A1_BARD = 25;
constexpr int QUESTID_A2_HINTS = 26;
constexpr int QUESTID_A2_LATE_HINT = 27;
constexpr int QUESTID_A3_WALKER = 28;
constexpr int QUESTID_A4_SMITH_WORD = 29;
constexpr int QUESTID_A5_HUNT = 31;
constexpr int QUESTID_A5_CAPTIVES = 32;
constexpr int QUESTID_A5_PRISONER = 33;
constexpr int QUESTID_A5_PORTAL = 34;
constexpr int QUESTID_A5_RITUAL = 35;
constexpr int QUESTID_A5_LAST = 36;
constexpr int QUESTID_NO_NEXT = 37; // no quest has it: the acts' last quests hand on to none

// ---------------------------------------------------------------------------
// The marks QuestsSetProgressFlags keeps, read back when a player joins: the
// quest runs; it was completed by status 1 or by another.
// ---------------------------------------------------------------------------
constexpr int QUESTFLAG_MARK_RUNNING = 2;
constexpr int QUESTFLAG_MARK_ENDED_STATUS1 = 3;
constexpr int QUESTFLAG_MARK_ENDED_OTHER = 4;

// ---------------------------------------------------------------------------
// Each quest's own flags, by record
// ---------------------------------------------------------------------------

// a1 returned item (record 3)
// Progress marks: the quest ran (state 2), it reached state 3 or 4, the item
// was picked up.
constexpr int QUESTFLAG_A1_RETURNED_ITEM_RUNNING = 2;
constexpr int QUESTFLAG_A1_RETURNED_ITEM_REACHED_STATE3 = 3;
constexpr int QUESTFLAG_A1_RETURNED_ITEM_PICKED_UP = 6;

// a1 stones (record 4)
// Progress marks: the quest ran (state 2), it reached state 3 to 5, the book
// was made; the player took part at the cube, so its portal is not opened for him.
constexpr int QUESTFLAG_A1_STONES_RUNNING = 2;
constexpr int QUESTFLAG_A1_STONES_REACHED_STATE3 = 3;
constexpr int QUESTFLAG_A1_STONES_BOOK_MADE = 4;
constexpr int QUESTFLAG_A1_STONES_CUBE_DONE = 10;
constexpr int QUESTFLAG_A1_STONES_GAME_CUBE_PORTAL = 11; // the game record's: opened once per game

// a1 guard (record 5)
// Progress marks: the quest ran (state 2); 3 to 6: it reached state 3 with
// status 1 to 4.
constexpr int QUESTFLAG_A1_GUARD_RUNNING = 2;
constexpr int QUESTFLAG_A1_GUARD_STATUS1 = 3;

// a2 book (record 9)
constexpr int QUESTFLAG_A2_BOOK_EARNED_BOOK = 5;

// a2 items (record 10)
constexpr int QUESTFLAG_A2_ITEMS_SCROLL_TALKED = 3;
constexpr int QUESTFLAG_A2_ITEMS_AMULET_TALKED = 4;
constexpr int QUESTFLAG_A2_ITEMS_SHAFT_TALKED = 5;
constexpr int QUESTFLAG_A2_ITEMS_BOX_TALKED = 6;
constexpr int QUESTFLAG_A2_ITEMS_STAFF_TALKED = 10;
constexpr int QUESTFLAG_A2_ITEMS_STAFF_MADE = 11; // set when the cube makes the staff
constexpr int QUESTFLAG_A2_ITEMS_SEEN = 9;        // cleared by the act's last quest

// a2 chest (record 11)
// Progress marks: the quest started, it reached state 2, it reached state 3.
constexpr int QUESTFLAG_A2_CHEST_STARTED = 2;
constexpr int QUESTFLAG_A2_CHEST_REACHED_STATE2 = 3;
constexpr int QUESTFLAG_A2_CHEST_REACHED_STATE3 = 4;

// a2 passage (record 12)
// Progress marks: the quest ran (state 2), reached state 3, reached state 4,
// reached state 4 with status 4.
constexpr int QUESTFLAG_A2_PASSAGE_RUNNING = 2;
constexpr int QUESTFLAG_A2_PASSAGE_REACHED_STATE3 = 3;
constexpr int QUESTFLAG_A2_PASSAGE_REACHED_STATE4 = 4;
constexpr int QUESTFLAG_A2_PASSAGE_REACHED_STATUS4 = 5;
constexpr int QUESTFLAG_A2_PASSAGE_GUIDE_PASSAGE = 7;
constexpr int QUESTFLAG_A2_PASSAGE_GUIDE_LATER = 8;

// a2 tomb (record 13)
// Set when the monster met the players and the quest started.
constexpr int QUESTFLAG_A2_TOMB_STARTED = 2;

// a2 last (record 14)
constexpr int QUESTFLAG_A2_LAST_STARTED = 2;
constexpr int QUESTFLAG_A2_LAST_PORTAL = 3;
constexpr int QUESTFLAG_A2_LAST_BACK = 4;
constexpr int QUESTFLAG_A2_LAST_KILL = 5;

// a3 book (record 17)
// Progress marks: the quest ran (state 2 or 3), it reached state 3.
constexpr int QUESTFLAG_A3_BOOK_RUNNING = 2;
constexpr int QUESTFLAG_A3_BOOK_REACHED_STATE3 = 3;

// a3 items (record 18)
constexpr int QUESTFLAG_A3_ITEMS_TALKED = 2;
constexpr int QUESTFLAG_A3_ITEMS_EYE_TALKED = 3;
constexpr int QUESTFLAG_A3_ITEMS_BRAIN_TALKED = 4;
constexpr int QUESTFLAG_A3_ITEMS_FLAIL_TALKED = 5;
constexpr int QUESTFLAG_A3_ITEMS_HEART_TALKED = 6;
constexpr int QUESTFLAG_A3_ITEMS_RESTORED_TALKED = 7;

// a3 dagger (record 19)
constexpr int QUESTFLAG_A3_DAGGER_TALKED = 2;
constexpr int QUESTFLAG_A3_DAGGER_LEFT_TOWN = 3;
constexpr int QUESTFLAG_A3_DAGGER_DROPPED = 4;
constexpr int QUESTFLAG_A3_DAGGER_CARRIED = 5;
constexpr int QUESTFLAG_A3_DAGGER_HANDED_IN = 6;
constexpr int QUESTFLAG_A3_DAGGER_HIRELING = 7;
constexpr int QUESTFLAG_A3_DAGGER_RING = 8;
constexpr int QUESTFLAG_A3_DAGGER_PICKED_UP = 9;

// a3 figurine (record 20)
constexpr int QUESTFLAG_A3_FIGURINE_HEARD_FIRST = 2;
constexpr int QUESTFLAG_A3_FIGURINE_HEARD_GILDED = 4;
constexpr int QUESTFLAG_A3_FIGURINE_REWARDED = 5;
constexpr int QUESTFLAG_A3_FIGURINE_PICKED_UP = 6;

// a3 hunt (record 21)
constexpr int QUESTFLAG_A3_HUNT_TALKED = 2;
constexpr int QUESTFLAG_A3_HUNT_TARGET_PLACED = 3;
constexpr int QUESTFLAG_A3_HUNT_KILLED_EARLY = 4;

// a3 last (record 22)
constexpr int QUESTFLAG_A3_LAST_CLOSING_DUE = 11;

// a4 captain (record 25)
constexpr int QUESTFLAG_A4_CAPTAIN_TOLD = 5;

// a4 last (record 26)
constexpr int QUESTFLAG_A4_LAST_SMITH_TALK = 6;
constexpr int QUESTFLAG_A4_LAST_CAPTAIN_TALK = 7;
constexpr int QUESTFLAG_A4_LAST_HEARD_SMITH = 8;
constexpr int QUESTFLAG_A4_LAST_HEARD_CAPTAIN = 9;

// a4 stone (record 27)
// Progress marks: the quest ran (state 2), it reached state 3.
constexpr int QUESTFLAG_A4_STONE_RUNNING = 2;
constexpr int QUESTFLAG_A4_STONE_REACHED_STATE3 = 3;
constexpr int QUESTFLAG_A4_STONE_GIVEN = 5;

// a5 hunt (record 35)
// Set when the reward word was said: the giver's socket service is then due.
constexpr int QUESTFLAG_A5_HUNT_REWARD_ASKED = 5;

// a5 captives (record 36)
// Progress marks: the quest state the player last saw, one mark per state.
constexpr int QUESTFLAG_A5_CAPTIVES_REACHED_STATE2 = 2;
constexpr int QUESTFLAG_A5_CAPTIVES_REACHED_STATE3 = 3;
constexpr int QUESTFLAG_A5_CAPTIVES_OPENED_EXIT = 4;
constexpr int QUESTFLAG_A5_CAPTIVES_FREED_ALL = 5;
constexpr int QUESTFLAG_A5_CAPTIVES_FREED_FOURTEEN = 6;
constexpr int QUESTFLAG_A5_CAPTIVES_FREED_FEW = 7;

// a5 prisoner (record 37)
// Progress marks: the quest state the player last saw, one mark per state.
constexpr int QUESTFLAG_A5_PRISONER_REACHED_STATE2 = 2;
constexpr int QUESTFLAG_A5_PRISONER_REACHED_STATE3 = 3;
constexpr int QUESTFLAG_A5_PRISONER_REACHED_STATE6 = 6;
constexpr int QUESTFLAG_A5_PRISONER_TROPHY = 7; // the stat item was used (set by the item use)
constexpr int QUESTFLAG_A5_PRISONER_STAT_ITEM = 8;
constexpr int QUESTFLAG_A5_PRISONER_CLASS_ITEM = 9;
constexpr int QUESTFLAG_A5_PRISONER_CLASS_ITEM_TAKEN = 10;

// a5 portal (record 38)
// Progress marks: the quest state the player last saw, one mark per state.
constexpr int QUESTFLAG_A5_PORTAL_REACHED_STATE2 = 2;
constexpr int QUESTFLAG_A5_PORTAL_REACHED_STATE3 = 3;
constexpr int QUESTFLAG_A5_PORTAL_ASKED = 4;

// a5 ritual (record 39)
// Progress marks: the quest state the player last saw, one mark per state.
constexpr int QUESTFLAG_A5_RITUAL_REACHED_STATE2 = 2;
constexpr int QUESTFLAG_A5_RITUAL_REACHED_STATE3 = 3;
constexpr int QUESTFLAG_A5_RITUAL_MARKER_HEARD = 4;

// a5 last (record 40)
// Progress marks: the quest state the player last saw, one mark per state.
constexpr int QUESTFLAG_A5_LAST_REACHED_STATE2 = 2;
constexpr int QUESTFLAG_A5_LAST_REACHED_STATE3 = 3;
constexpr int QUESTFLAG_A5_LAST_HOME = 10;
