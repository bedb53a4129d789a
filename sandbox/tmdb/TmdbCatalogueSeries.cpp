/*
 * Holds a fixed table of series and answers questions about their seasons and episodes from it.
 * Each series owns its seasons, and a season may own a list of episode names or leave that list
 * empty. Both episode queries first find the season by its number, then work from what it stores:
 * names come from the list or from a generated label, and air dates are calculated from the
 * season's first date. All lookups are const and leave the table unchanged, so they can be called
 * in any order.
 */
#include "TmdbCatalogue.h"

#include <QDate>

// Series of the sandbox catalogue with their seasons and episodes.
namespace TmdbCatalogue {

using L = Logos;

// The list is created on the first call and kept until the program ends. Pointers obtained through
// Series::season() on its entries therefore stay valid for the rest of the run, as long as they
// are taken from this list and not from a temporary copy of a Series.
const QList<Series> &series()
{
    // Values are positional and differ from Film in two ways: a country code follows the language,
    // and the bool comes before the Logos value instead of after it. A season is written as
    // number, episode count, first air date and names. The count is typed by hand, not derived
    // from the names, so the two must be kept in step: season 1 of 1396 has 7 and seven names,
    // while season 2 has 13 and an empty list. Names are given for a whole season or not at all,
    // because they are looked up by position.
    static const QList<Series> list{
        {1396, "tt0903747", "Perníkový táta", "Breaking Bad", "Breaking Bad", "en", "US", "2008-01-20", 47, 8.9, 13500,
         210.4, {18, 80},
         "Středoškolský učitel chemie Walter White se dozví, že má rakovinu. Aby zajistil rodinu, začne se "
         "svým bývalým studentem vařit pervitin.",
         "A chemistry teacher diagnosed with cancer turns to manufacturing methamphetamine.",
         {"Bryan Cranston", "Aaron Paul", "Anna Gunn", "Dean Norris"},
         {{1, 7, "2008-01-20",
           {{"Pilot", "Pilot"},
            {"Kočka je v pytli...", "Cat's in the Bag..."},
            {"...a pytel v řece", "...And the Bag's in the River"},
            {"Rakovina", "Cancer Man"},
            {"Šedá hmota", "Gray Matter"},
            {"Hrst ničeho", "Crazy Handful of Nothin'"},
            {"Obchod bez násilí", "A No-Rough-Stuff-Type Deal"}}},
          {2, 13, "2009-03-08", {}},
          {3, 13, "2010-03-21", {}},
          {4, 13, "2011-07-17", {}},
          {5, 16, "2012-07-15", {}}},
         true, L::CsAndEn},
        {1399, "tt0944947", "Hra o trůny", "Game of Thrones", "Game of Thrones", "en", "US", "2011-04-17", 57, 8.4, 22000,
         320.7, {10765, 18, 10759},
         "Sedm šlechtických rodů bojuje o vládu nad Západozemím, zatímco za Zdí se probouzí prastaré zlo "
         "a zima se blíží.",
         "Seven noble families fight for control of Westeros while an ancient enemy returns.",
         {"Emilia Clarke", "Kit Harington", "Peter Dinklage", "Lena Headey"},
         {{1, 10, "2011-04-17",
           {{"Zima se blíží", "Winter Is Coming"},
            {"Královská cesta", "The Kingsroad"},
            {"Lord Sníh", "Lord Snow"},
            {"Mrzáci, bastardi a zlomené věci", "Cripples, Bastards, and Broken Things"},
            {"Vlk a lev", "The Wolf and the Lion"},
            {"Zlatá koruna", "A Golden Crown"},
            {"Vyhraješ, nebo zemřeš", "You Win or You Die"},
            {"Špičatým koncem", "The Pointy End"},
            {"Baelor", "Baelor"},
            {"Oheň a krev", "Fire and Blood"}}},
          {2, 10, "2012-04-01", {}},
          {3, 10, "2013-03-31", {}},
          {4, 10, "2014-04-06", {}},
          {5, 10, "2015-04-12", {}},
          {6, 10, "2016-04-24", {}},
          {7, 7, "2017-07-16", {}},
          {8, 6, "2019-04-14", {}}},
         true, L::EnThenCs},
        {66732, "tt4574334", "Stranger Things", "Stranger Things", "Stranger Things", "en", "US", "2016-07-15", 50, 8.6,
         17000, 260.1, {18, 10765, 9648},
         "Když v městečku Hawkins beze stopy zmizí malý chlapec, jeho přátelé, rodina i místní šerif narazí "
         "na tajné vládní pokusy a podivnou dívku.",
         "When a young boy vanishes, a small town uncovers secret experiments and supernatural forces.",
         {"Millie Bobby Brown", "Finn Wolfhard", "Winona Ryder", "David Harbour"},
         {{1, 8, "2016-07-15", {}}, {2, 9, "2017-10-27", {}}, {3, 8, "2019-07-04", {}}, {4, 9, "2022-05-27", {}}},
         false, L::CsAndEn},
        {87108, "tt7366338", "Černobyl", "Chernobyl", "Chernobyl", "en", "US", "2019-05-06", 65, 8.7, 6000, 90.3,
         {18},
         "Dramatizace jaderné havárie v Černobylu v dubnu 1986 a nezměrných obětí těch, kdo zachránili Evropu "
         "před ještě horší katastrofou.",
         "The true story of the 1986 nuclear accident and the sacrifices made to save Europe.",
         {"Jared Harris", "Stellan Skarsgård", "Emily Watson", "Paul Ritter"},
         {{1, 5, "2019-05-06",
           {{"1:23:45", "1:23:45"},
            {"Prosím, zachovejte klid", "Please Remain Calm"},
            {"Otevři se, země", "Open Wide, O Earth"},
            {"Štěstí všeho lidstva", "The Happiness of All Mankind"},
            {"Věčná paměť", "Vichnaya Pamyat"}}}},
         true, L::NoLanguage},
        {1668, "tt0108778", "Přátelé", "Friends", "Friends", "en", "US", "1994-09-22", 22, 8.4, 8000, 150.6, {35},
         "Šest přátel na Manhattanu prožívá lásky, rozchody, práci i nezaměstnanost – a většinu času tráví "
         "v kavárně Central Perk.",
         "Six friends navigate life and love in Manhattan.",
         {"Jennifer Aniston", "Courteney Cox", "Lisa Kudrow", "Matthew Perry"},
         {{1, 24, "1994-09-22", {}}, {2, 24, "1995-09-21", {}}, {3, 25, "1996-09-19", {}}, {4, 24, "1997-09-25", {}},
          {5, 24, "1998-09-24", {}}, {6, 25, "1999-09-23", {}}, {7, 24, "2000-10-12", {}}, {8, 24, "2001-09-27", {}},
          {9, 24, "2002-09-26", {}}, {10, 18, "2003-09-25", {}}},
         true, L::EnOnly},
        {19885, "tt1475582", "Sherlock", "Sherlock", "Sherlock", "en", "GB", "2010-07-25", 88, 8.5, 12000, 110.8,
         {80, 18, 9648},
         "Moderní verze příběhů Sherlocka Holmese. Geniální, ale nesnesitelný detektiv a válečný veterán "
         "doktor Watson řeší zločiny v dnešním Londýně.",
         "A modern update finds the famous sleuth and his doctor partner solving crime in 21st-century London.",
         {"Benedict Cumberbatch", "Martin Freeman", "Una Stubbs", "Rupert Graves"},
         {{0, 2, "2010-12-20",
           {{"Mnoho šťastných návratů", "Many Happy Returns"}, {"Přízračná nevěsta", "The Abominable Bride"}}},
          {1, 3, "2010-07-25",
           {{"Studie v růžové", "A Study in Pink"}, {"Slepý bankéř", "The Blind Banker"}, {"Velká hra", "The Great Game"}}},
          {2, 3, "2012-01-01",
           {{"Skandál v Belgravii", "A Scandal in Belgravia"},
            {"Psi baskervillští", "The Hounds of Baskerville"},
            {"Reichenbašský pád", "The Reichenbach Fall"}}},
          {3, 3, "2014-01-01",
           {{"Prázdný pohřební vůz", "The Empty Hearse"}, {"Znamení tří", "The Sign of Three"},
            {"Jeho poslední slib", "His Last Vow"}}},
          {4, 3, "2017-01-01",
           {{"Šest Thatcherových", "The Six Thatchers"}, {"Prolhaný detektiv", "The Lying Detective"},
            {"Poslední případ", "The Final Problem"}}}},
         true, L::CsAndEn},
        {71912, "tt5180504", "Zaklínač", "The Witcher", "The Witcher", "en", "US", "2019-12-20", 60, 8.0, 6500, 170.2,
         {10765, 18, 10759},
         "Geralt z Rivie, zmutovaný lovec netvorů, se potýká s osudem ve světě, kde lidé bývají horší než "
         "bestie. Jeho cesta se proplétá s čarodějkou Yennefer a princeznou Ciri.",
         "Geralt of Rivia, a mutated monster hunter, struggles to find his place in a world of wicked people.",
         {"Henry Cavill", "Anya Chalotra", "Freya Allan", "Joey Batey"},
         {{1, 8, "2019-12-20", {}}, {2, 8, "2021-12-17", {}}, {3, 8, "2023-06-29", {}}},
         false, L::CsAndEn},
        {70523, "tt5753856", "Temno", "Dark", "Dark", "de", "DE", "2017-12-01", 55, 8.4, 6800, 80.5,
         {80, 18, 10765, 9648},
         "Zmizení dvou dětí v německém městečku odhalí vztahy, dvojí životy a temnou minulost čtyř rodin, "
         "které spojuje záhada rozpínající se přes tři generace.",
         "A missing child sets four families on a frantic hunt for answers across three generations.",
         {"Louis Hofmann", "Lisa Vicari", "Oliver Masucci", "Jördis Triebel"},
         {{1, 10, "2017-12-01", {}}, {2, 8, "2019-06-21", {}}, {3, 8, "2020-06-27", {}}},
         true, L::OtherLanguage},
        {60622, "tt2802850", "Fargo", "Fargo", "Fargo", "en", "US", "2014-04-15", 53, 8.3, 4300, 60.9, {80, 18},
         "Antologie kriminálních příběhů ze zasněženého amerického Středozápadu, kde se obyčejní lidé zaplétají "
         "s vrahy a každá chyba má krvavé následky.",
         "An anthology of crime stories set in the snowy American Midwest.",
         {"Billy Bob Thornton", "Martin Freeman", "Allison Tolman", "Colin Hanks"},
         {{1, 10, "2014-04-15", {}}, {2, 10, "2015-10-12", {}}, {3, 10, "2017-04-19", {}}, {4, 11, "2020-09-27", {}},
          {5, 10, "2023-11-21", {}}},
         false, L::EnOnly},
        {90811, "tt10156048", "Most!", "The Bridge!", "Most!", "cs", "CZ", "2019-01-13", 45, 8.2, 210, 20.4, {35},
         "Hospoda Severka v Mostě, jejíž štamgasti Flígr, Luna a Cóla řeší existenční otázky od rána do večera. "
         "Do jejich světa vtrhne bývalý dělník Rudolf a jeho plán na záchranu Ústeckého kraje.",
         "Regulars of a pub in the northern Czech town of Most try to change their lives, mostly without success.",
         {"Jiří Mádl", "Martin Hofmann", "Jaroslav Plesl", "Martha Issová"},
         {{1, 8, "2019-01-13",
           {{"Jezero", "The Lake"},
            {"Horník", "The Miner"},
            {"Prezident", "The President"},
            {"Rodina", "The Family"},
            {"Kultura", "Culture"},
            {"Láska", "Love"},
            {"Nemocnice", "The Hospital"},
            {"Most", "The Bridge"}}}},
         true, L::CsAndEn},
        {42473, "tt0077056", "Nemocnice na kraji města", "Hospital at the End of the City", "Nemocnice na kraji města",
         "cs", "CS", "1978-01-15", 60, 8.0, 120, 12.3, {18},
         "Život na chirurgickém oddělení okresní nemocnice v Bukovanech: primář Sova, jeho lékaři a sestry, "
         "jejich pacienti, lásky i osobní tragédie.",
         "Life of the doctors and nurses at the surgical ward of a district hospital.",
         {"Miloš Kopecký", "Ladislav Chudík", "Josef Abrhám", "Jana Štěpánková"},
         {{1, 13, "1978-01-15", {}}, {2, 7, "1981-10-04", {}}},
         true, L::NoLanguage},
        {42477, "tt0078568", "Arabela", "Arabela", "Arabela", "cs", "CS", "1979-10-14", 30, 7.9, 140, 10.8,
         {10765, 10751, 35},
         "Princezna Arabela z Říše pohádek se zamiluje do obyčejného kluka Petra Majera z lidského světa. "
         "Zlý čaroděj Rumburak ale chystá převrat.",
         "A fairy-tale princess falls in love with a boy from the human world, while an evil sorcerer plots.",
         {"Jana Nagyová", "Vladimír Dlouhý", "Jiří Lábus", "Vladimír Menšík"},
         {{1, 13, "1979-10-14", {}}},
         true, L::CsAndEn},
        {32405, "tt1610518", "Okresní přebor", "District League", "Okresní přebor", "cs", "CZ", "2010-09-06", 52, 7.9,
         90, 9.6, {35},
         "Fotbalový klub Slavoj Houslice hraje okresní přebor a jeho trenér Luděk Hovorka bojuje s vedením, "
         "hráči, hospodou i vlastní rodinou.",
         "A village football team coach battles his club, his players and his family.",
         {"Miroslav Krobot", "Lukáš Latinák", "Karel Heřmánek", "Jiří Macháček"},
         {{0, 1, "2012-03-02", {{"Okresní přebor: Poslední zápas Pepika Hnátka", "The Last Match of Pepik Hnatek"}}},
          {1, 14, "2010-09-06", {}}},
         true, L::None},
        {82856, "tt8111088", "Mandalorian", "The Mandalorian", "The Mandalorian", "en", "US", "2019-11-12", 40, 8.4, 9500,
         140.9, {10765, 10759, 18},
         "Osamělý mandalorianský lovec odměn se po pádu Impéria protlouká vnějšími končinami galaxie, daleko "
         "od pravomoci Nové republiky.",
         "A lone bounty hunter makes his way through the outer reaches of the galaxy.",
         {"Pedro Pascal", "Katee Sackhoff", "Carl Weathers", "Giancarlo Esposito"},
         {{1, 8, "2019-11-12", {}}, {2, 8, "2020-10-30", {}}, {3, 8, "2023-03-01", {}}},
         false, L::EnThenCs},
        {1408, "tt0412142", "Dr. House", "House", "House", "en", "US", "2004-11-16", 44, 8.6, 7500, 130.4,
         {18, 9648, 35},
         "Geniální a cynický diagnostik Gregory House řeší se svým týmem v nemocnici Princeton-Plainsboro "
         "nejzáhadnější lékařské případy.",
         "A misanthropic medical genius and his team solve puzzling cases at a New Jersey hospital.",
         {"Hugh Laurie", "Lisa Edelstein", "Omar Epps", "Robert Sean Leonard"},
         {{1, 22, "2004-11-16", {}}, {2, 24, "2005-09-13", {}}, {3, 24, "2006-09-05", {}}, {4, 16, "2007-09-25", {}},
          {5, 24, "2008-09-16", {}}, {6, 21, "2009-09-21", {}}, {7, 23, "2010-09-20", {}}, {8, 22, "2011-10-03", {}}},
         true, L::CsAndEn},
    };
    // Entries come out in the order written, which follows neither date nor title. Within a
    // series, seasons are listed by ascending number, even where the dates disagree: season 0 of
    // 19885 starts on 2010-12-20 but stands before season 1 from 2010-07-25.
    return list;
}

// Finds a season by its stored number, not by its place in the list. The two differ between
// series: index 0 is season 1 in 1396 but season 0 in 19885. The result points into this Series,
// so it must not be used after the Series is destroyed or its season list changes. Callers have to
// test for null before using it.
const Season *Series::season(int number) const
{
    // The loop variable must stay a reference. With a copy, the address returned below would point
    // to a local object that is gone once the function returns. A linear scan is enough here,
    // since the longest season list in the table has ten entries.
    for (const Season &s : seasons) {
        // The first match wins, so a second season with the same number in one series could never
        // be reached through this lookup.
        if (s.number == number)
            return &s;
    }
    // Reached for a number the series does not have, such as season 6 of 1396, and also when the
    // season list is empty. Both episode methods below rely on null as the sign of an unknown
    // season.
    return nullptr;
}

// Gives a displayable name for any input, never an empty result caused by a missing season or an
// unnamed episode. Episode numbers start at 1. Because the fallback looks like an ordinary label,
// a caller cannot use this method to find out whether an episode exists.
QString Series::episodeName(int seasonNumber, int episode, bool czech) const
{
    // May be null for an unknown season. That is not treated as an error here; it leads to the
    // same generated label as a season without names.
    const Season *s = season(seasonNumber);
    // The order of the tests matters: the null check has to come before s is dereferenced, and
    // both bounds have to hold before at() is called, since QList::at() requires a valid index.
    // With an empty name list the size is 0, so no episode number passes. The bound is the number
    // of names, not the season's episode count.
    if (s && episode >= 1 && episode <= s->episodes.size()) {
        // Converts the episode number, counted from 1, to a list index counted from 0. In season 1
        // of 1396, episode 3 reads index 2, which holds "...a pytel v řece" and "...And the Bag's
        // in the River". The reference avoids copying the pair, and the returned string is a value
        // of its own.
        const Episode &named = s->episodes.at(episode - 1);
        // The stored name is returned as it is, with no switch to the other language if the chosen
        // one is blank. New entries therefore need both names filled in.
        return czech ? named.nameCs : named.nameEn;
    }
    // Puts the requested number into the label without checking it against the season. Episode 3
    // in season 2 of 1396, which has no names, gives "Epizoda 3" or "Episode 3", and the same text
    // results for a season that does not exist.
    return czech ? QStringLiteral("Epizoda %1").arg(episode) : QStringLiteral("Episode %1").arg(episode);
}

// Derives the date from the season's first air date by assuming one episode a week, so only that
// one date per season is stored. The results are generated values, not recorded broadcast dates: a
// season released in one day still gets weekly steps here.
QString Series::episodeAirDate(int seasonNumber, int episode) const
{
    // Only the season's start date is needed from here on. The episode names and count play no
    // part, so dates work equally for seasons with an empty name list.
    const Season *s = season(seasonNumber);
    // Without a season there is no start date to count from, so the result is an empty string.
    // Unlike episodeName(), this method has no substitute value, and callers must be ready for the
    // empty case.
    if (!s)
        return {};
    // Episode 1 adds 0 days and gets the season date itself. For season 1 of 1396, episode 3 adds
    // 14 days to 2008-01-20 and gives 2008-02-03; episode 7 adds 42 and gives 2008-03-02, with
    // QDate handling the leap day. The episode number is not limited: one beyond the season's
    // count continues the weekly steps, and 0 gives the week before the start. If airDate is not a
    // valid ISO date, the QDate stays invalid through addDays() and the result is an empty string.
    return QDate::fromString(s->airDate, Qt::ISODate).addDays(7 * (episode - 1)).toString(Qt::ISODate);
}

} // namespace TmdbCatalogue
