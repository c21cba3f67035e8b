// What each join error number means, for the programs that show a refusal to
// people: kaclient (the client refused) and kahost (the server refusing).
#include "support/JoinErrorText.h"

#include "KaGame/GAME/JoinErrors.h"

namespace katest
{

// Searches a fixed table for the number and answers with a copy of its text, so SYSERROR_GAMEFULL
// gives "the game is full". The texts start in lower case and have no full stop, so a caller can
// set them inside a sentence of its own.
std::string JoinErrorMeaning(uint32_t dwCode)
{
    // The numbers a server refuses a join with: the local join check's, the
    // save readers' and the checks of a character against its game.
    struct SMEANING
    {
        SYSERROR eCode;
        const char* szText;
    };
    // A refusal number added to the server needs a row here, or it gets the text at the end of the
    // function. Where one number covers several causes, as SYSERROR_BADGAMEORNAME does for the
    // game and the name, the text has to list them all, since the number alone cannot tell them
    // apart.
    static constexpr SMEANING satMeanings[] = {
        {SYSERROR_BADSAVEVERSION,
         "the save's version is not one the server reads, or it names another character"},
        {SYSERROR_BADQUESTS, "the save's quest section is damaged"},
        {SYSERROR_BADWAYPOINTS, "the save's waypoint section is damaged"},
        {SYSERROR_BADSTATS, "the save's stats section is damaged"},
        {SYSERROR_BADSKILLS, "the save's skills section is damaged"},
        {SYSERROR_BADGAMEORNAME,
         "no running game of that id takes joins, or the game does not take the character's name "
         "(too short, too long, with a control character, or already playing in a game)"},
        {SYSERROR_BADITEMS, "the save's item list is damaged"},
        {SYSERROR_BADCORPSE, "the save's corpse section is damaged"},
        {SYSERROR_BADHEADER,
         "the save is not a character save the server reads: its header's size, class, act "
         "or difficulty is wrong"},
        {SYSERROR_BADHIRELING, "the items of the save's hireling or golem are damaged"},
        {SYSERROR_BADINTRO, "the save's section of the characters met is damaged"},
        {SYSERROR_BADSAVE,
         "the save is missing or cannot be read (the server's log says why), or it is damaged: "
         "its checksum, length or a list is wrong"},
        {SYSERROR_GAMEFULL, "the game is full"},
        {SYSERROR_BADCLIENTVERSION, "the client's version is not the server's"},
        {SYSERROR_NIGHTMARELOCKED, "the game's difficulty, Nightmare, is not yet open to the character"},
        {SYSERROR_HELLLOCKED, "the game's difficulty, Hell, is not yet open to the character"},
        {SYSERROR_SOFTCOREJOINHARDCORE, "a softcore character cannot join a hardcore game"},
        {SYSERROR_HARDCOREJOINSOFTCORE, "a hardcore character cannot join a softcore game"},
        {SYSERROR_DEADHARDCORE, "the hardcore character is dead"},
        {SYSERROR_EXPANSIONGAME, "a classic character cannot join an expansion game"},
        {SYSERROR_NOTEXPANSIONGAME, "an expansion character cannot join a classic game"},
        {SYSERROR_LADDERGAME, "a non-ladder character cannot join a ladder game"},
        {SYSERROR_NOTLADDERGAME, "a ladder character cannot join a non-ladder game"},
    };
    // The first match wins, so the order of the rows matters only if a number were listed twice.
    for (const SMEANING& tMeaning : satMeanings)
    {
        // The table's value is converted to a plain number, not dwCode to the enum, so a code that
        // no enumerator names can be compared as well.
        if (static_cast<uint32_t>(tMeaning.eCode) == dwCode)
        {
            return tMeaning.szText;
        }
    }
    // Reached by every number without a row, so the caller gets a printable text and never an
    // empty one.
    return "a number the server does not refuse joins with";
}

} // namespace katest
