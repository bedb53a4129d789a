/*
 * Builds a fixed, in-memory table of films and hands it out read-only through one accessor. The
 * table is filled the first time the accessor is called, and later calls return the same list
 * without building it again. Each entry carries its own Czech and English texts, so choosing a
 * language is left to the caller. Nothing is read from disk or network and nothing is computed
 * from the entries, so a change to the data is a change to the literals below.
 */
#include "TmdbCatalogue.h"

// Films of the sandbox catalogue: Czech classics and well-known world films.
namespace TmdbCatalogue {

using L = Logos;

// Returns a reference to one shared list that lives until the program ends, so callers may keep
// references or pointers to its elements instead of copying films. The const return type keeps
// callers from changing entries that others are reading. The list has no index: finding a film
// means walking it and comparing fields. A title is not a unique key across the catalogue, since
// Fargo appears both here and in series().
const QList<Film> &films()
{
    // Built once on first use, and C++ makes that first initialisation thread-safe. Values are
    // matched to Film by position: Czech, English and original title, language, ISO date, and
    // later the Czech text before the English one. Adjacent string literals join into one value,
    // so only the comma separates the two texts; losing it would merge them and shift what
    // follows. Trailing values may be left out, as in 19481, which ends after the cast and takes
    // Film's defaults. Entry 980011 has to write L::None because its final false can only be
    // reached by filling the position before it.
    static const QList<Film> list{
        {12103, "tt0167331", "Pelíšky", "Cosy Dens", "Pelíšky", "cs", "1999-04-01", 116, 8.0, 812, 48.2, {35, 18},
         "Vánoce 1967 v pražské vilové čtvrti. Dvě sousedící rodiny – otec, zapálený komunista, a otec, zarytý odpůrce režimu – "
         "se přou o všechno od politiky po fungování vánočního stromku, zatímco jejich děti prožívají první lásky.",
         "Christmas 1967 in a Prague suburb. Two neighbouring families on opposite sides of politics argue about everything "
         "while their teenage children fall in love.",
         {"Miroslav Donutil", "Jiří Kodet", "Emília Vášáryová", "Boleslav Polívka"}, L::CsAndEn},
        {11230, "tt0116790", "Kolja", "Kolya", "Kolja", "cs", "1996-05-15", 105, 7.6, 640, 22.4, {18, 35},
         "Stárnoucí violoncellista František Louka se kvůli penězům fiktivně ožení s Ruskou. Když nevěsta emigruje, "
         "zůstane mu na krku její pětiletý syn Kolja.",
         "A confirmed bachelor, a cellist, agrees to a sham marriage for money and ends up caring for the bride's "
         "five-year-old Russian son.",
         {"Zdeněk Svěrák", "Andrej Chalimon", "Libuše Šafránková", "Ondřej Vetchý"}, L::EnThenCs},
        {19481, "tt0101840", "Obecná škola", "The Elementary School", "Obecná škola", "cs", "1991-04-25", 100, 7.5, 310,
         14.1, {35, 18},
         "Poválečné Československo. Neukázněnou třídu chlapců dostane do péče svérázný učitel Igor Hnízdo, "
         "válečný hrdina s neobvyklými metodami.",
         "Post-war Czechoslovakia. An unruly class of boys gets a new teacher, a war hero with unusual methods.",
         {"Jan Tříska", "Václav Jakoubek", "Zdeněk Svěrák", "Libuše Šafránková"}},
        {19490, "tt0092157", "Vesničko má středisková", "My Sweet Little Village", "Vesničko má středisková", "cs",
         "1985-09-01", 98, 7.7, 402, 13.6, {35},
         "Řidič náklaďáku Pávek a jeho prostoduchý spolujezdec Otík tvoří nerozlučnou dvojici, dokud se nad Otíkovým "
         "domkem nezačnou stahovat mračna v podobě pražského funkcionáře.",
         "A truck driver and his simple-minded mate form an odd pair in a small Czech village.",
         {"János Bán", "Marián Labuda", "Rudolf Hrušínský", "Libuše Šafránková"}, L::NoLanguage},
        {11419, "tt0239655", "Tmavomodrý svět", "Dark Blue World", "Tmavomodrý svět", "cs", "2001-05-17", 112, 7.0, 520,
         19.8, {10752, 18, 10749},
         "Českoslovenští piloti uprchnou po okupaci do Anglie a bojují v RAF. Přátelství dvou letců zkouší válka "
         "i láska k téže ženě.",
         "Czechoslovak pilots flee to England and fly with the RAF; their friendship is tested by war and love.",
         {"Ondřej Vetchý", "Kryštof Hádek", "Tara Fitzgerald", "Charles Dance"}},
        {18939, "tt0250440", "Samotáři", "Loners", "Samotáři", "cs", "2000-06-22", 103, 7.0, 280, 10.2, {35, 18},
         "Sedm mladých Pražanů, kteří touží po samotě, a přesto se neustále potkávají. Komedie o vztazích, "
         "rozchodech a hledání sebe sama.",
         "Seven young people in Prague who long to be alone keep running into each other.",
         {"Jitka Schneiderová", "Labina Mitevska", "Jiří Macháček", "Ivan Trojan"}},
        {20536, "tt0234288", "Musíme si pomáhat", "Divided We Fall", "Musíme si pomáhat", "cs", "2000-03-09", 117, 7.6,
         355, 12.7, {35, 18, 10752},
         "Za okupace ukryje bezdětný manželský pár židovského mladíka. Tragikomedie o tom, kolik odvahy a lží "
         "stojí přežít.",
         "During the occupation a childless couple hides a young Jewish man in their home.",
         {"Boleslav Polívka", "Anna Šišková", "Csongor Kassai", "Jaroslav Dušek"}, L::CsAndEn},
        {13078, "tt0867145", "Vratné lahve", "Empties", "Vratné lahve", "cs", "2007-03-22", 103, 7.1, 310, 11.5, {35, 18},
         "Učitel Josef Tkaloun odejde ze školy a najde si práci ve výkupu lahví v supermarketu. Do důchodu se mu "
         "ale nechce, a tak vymýšlí, jak si život ještě okořenit.",
         "A retired teacher takes a job at a supermarket bottle-return counter and refuses to grow old.",
         {"Zdeněk Svěrák", "Daniela Kolářová", "Tatiana Vilhelmová", "Jiří Macháček"}},
        {3145, "tt0060802", "Ostře sledované vlaky", "Closely Watched Trains", "Ostře sledované vlaky", "cs", "1966-11-18",
         93, 7.7, 540, 9.3, {35, 18, 10752},
         "Mladý výpravčí Miloš Hrma nastupuje na malé nádraží za protektorátu. Mezi trapnými prvními láskami "
         "a sabotáží přichází jeho chvíle.",
         "A young apprentice at a small railway station during the occupation tries to prove his manhood.",
         {"Václav Neckář", "Josef Somr", "Vlastimil Brodský", "Jitka Bendová"}},
        {17918, "tt0061781", "Hoří, má panenko", "The Firemen's Ball", "Hoří, má panenko", "cs", "1967-12-15", 71, 7.4,
         330, 7.8, {35},
         "Hasiči z malého města pořádají ples, na kterém chtějí předat dar bývalému předsedovi. Soutěž krásy "
         "a tombola se ale vymknou kontrole.",
         "A small-town fire brigade's ball descends into chaos.",
         {"Jan Vostrčil", "Josef Šebánek", "Josef Valnoha", "František Debelka"}},
        {26518, "tt0083231", "Vrchní, prchni!", "Waiter, Run!", "Vrchní, prchni!", "cs", "1981-09-01", 93, 7.6, 210,
         8.9, {35},
         "Knihkupec Dalibor Vrána zjistí, že stačí přijít k cizímu stolu a říct: „Zaplatím.“ Z nevinné lži se "
         "stane výnosné řemeslo.",
         "A bookseller discovers he can pose as a waiter and collect customers' bills.",
         {"Josef Abrhám", "Libuše Šafránková", "Jiří Hrzán", "Zdeněk Svěrák"}},
        {26519, "tt0071687", "Jáchyme, hoď ho do stroje!", "Joachim, Put It in the Machine", "Jáchyme, hoď ho do stroje!",
         "cs", "1974-08-30", 85, 7.6, 260, 9.1, {35},
         "Automechanik František Koudelka se díky počítači ocitne v roli hlavního hrdiny velkolepého "
         "společenského experimentu.",
         "A car mechanic is selected by a computer to become the perfect husband.",
         {"Luděk Sobota", "Jiří Sovák", "Iva Janžurová", "Milena Steinmasslová"}},
        {35017, "tt0057257", "Limonádový Joe aneb Koňská opera", "Lemonade Joe", "Limonádový Joe aneb Koňská opera", "cs",
         "1964-08-07", 99, 7.3, 280, 7.4, {37, 35, 10402},
         "Do Stetson City přijíždí abstinent Limonádový Joe a s ním Kolalokova limonáda. Padouch Hogo Fogo "
         "se ale nevzdá.",
         "A teetotal cowboy cleans up a Wild West town with fists, guns and lemonade.",
         {"Karel Fiala", "Rudolf Deyl", "Miloš Kopecký", "Květa Fialová"}},
        {10234, "tt0070016", "Tři oříšky pro Popelku", "Three Wishes for Cinderella", "Tři oříšky pro Popelku", "cs",
         "1973-11-01", 83, 7.8, 690, 35.6, {14, 10751, 10749},
         "Popelka, které macecha nedopřeje chvíli klidu, dostane tři kouzelné oříšky. Každý z nich ukrývá "
         "nečekané přání a cestu k princi.",
         "Cinderella receives three magic hazelnuts, each hiding a wish.",
         {"Libuše Šafránková", "Pavel Trávníček", "Carola Braunbock", "Rolf Hoppe"}, L::CsAndEn},
        {23212, "tt0108062", "Šakalí léta", "Big Beat", "Šakalí léta", "cs", "1993-03-25", 99, 7.2, 180, 6.4, {35, 10402},
         "Konec padesátých let. Do pražského Dejvic přichází tajemný rock'n'rollový rebel Eda a obrátí život "
         "party místních mladíků naruby.",
         "Late-1950s Prague: a mysterious rock'n'roll rebel turns a group of local kids upside down.",
         {"Jan Hraběta", "Sylvie Koblížková", "Martin Dejdar", "Jiří Schmitzer"}},
        {52817, "tt1454523", "Kuky se vrací", "Kooky", "Kuky se vrací", "cs", "2010-03-18", 95, 6.7, 120, 5.1,
         {12, 16, 10751},
         "Astmatický Ondra musí vyhodit svého oblíbeného plyšového medvídka Kukyho. Ten se ale probudí na skládce "
         "a vydává se na dobrodružnou cestu domů.",
         "A boy's toy bear, thrown away, comes to life and sets off on an adventure to return home.",
         {"Oldřich Kaiser", "Jiří Lábus", "Zdeněk Svěrák", "Ondřej Svěrák"}, L::OtherLanguage},
        {48131, "tt1535612", "Ženy v pokušení", "Women in Temptation", "Ženy v pokušení", "cs", "2010-01-28", 118, 6.4,
         150, 6.0, {35},
         "Psycholožka Helena řeší problémy manželských párů, jen ten svůj nevidí. Když jí manžel odejde, vezme "
         "si ji do parády matka a dcera.",
         "A marriage counsellor cannot solve her own marriage until her mother and daughter step in.",
         {"Eliška Balzerová", "Lenka Vlasáková", "Veronika Žilková", "Jiří Mádl"}},
        {433247, "tt6313348", "Bába z ledu", "Ice Mother", "Bába z ledu", "cs", "2017-02-02", 106, 7.0, 110, 4.8,
         {18, 35},
         "Ovdovělá Hana žije pro své dospělé syny a vnoučata, dokud jednoho dne nezachrání otužilce Brona "
         "z ledové Vltavy.",
         "A widowed grandmother finds new life after rescuing a winter swimmer from the icy river.",
         {"Zuzana Kronerová", "Pavel Nový", "Václav Neužil", "Tatiana Vilhelmová"}},
        {45227, "tt0075043", "Na samotě u lesa", "Secluded, Near Woods", "Na samotě u lesa", "cs", "1976-04-23", 92, 7.7,
         260, 8.1, {35},
         "Pražská rodina hledá chalupu na letní víkendy. Najde ji, jenže s ní i starého pana Komárka, "
         "který se z ní nechce stěhovat.",
         "A Prague family finds a country cottage, complete with the old owner who has no plans to leave.",
         {"Josef Kemr", "Zdeněk Svěrák", "Daniela Kolářová", "Ladislav Smoljak"}},
        {980011, "tt9900011", "Stopy v mlze", "Tracks in the Fog", "Stopy v mlze", "cs", "2004-10-07", 74, 5.8, 4, 0.6,
         {18},
         "Komorní studentský film o hajném, který v mlhách Šumavy hledá syna, jenž odešel za hranice.",
         "A student film about a gamekeeper searching the misty Šumava forests for his son.",
         {"Pavel Kříž"}, L::None, false},
        {550, "tt0137523", "Klub rváčů", "Fight Club", "Fight Club", "en", "1999-10-15", 139, 8.4, 29000, 61.4, {18},
         "Nespavý úředník a charismatický výrobce mýdla Tyler Durden založí podzemní klub, kde se muži perou "
         "holýma rukama. Z klubu se brzy stane něco mnohem nebezpečnějšího.",
         "An insomniac office worker and a devil-may-care soap maker form an underground fight club.",
         {"Edward Norton", "Brad Pitt", "Helena Bonham Carter", "Meat Loaf"}, L::CsAndEn},
        {603, "tt0133093", "Matrix", "The Matrix", "The Matrix", "en", "1999-03-31", 136, 8.2, 25000, 84.0, {28, 878},
         "Hacker Neo zjistí, že svět, ve kterém žije, je jen počítačová simulace. Spolu s Morpheem a Trinity "
         "se postaví strojům, které lidstvo zotročily.",
         "A hacker learns that reality is a simulation and joins the rebellion against its controllers.",
         {"Keanu Reeves", "Laurence Fishburne", "Carrie-Anne Moss", "Hugo Weaving"}, L::EnThenCs},
        {27205, "tt1375666", "Počátek", "Inception", "Inception", "en", "2010-07-15", 148, 8.4, 36000, 92.3,
         {28, 878, 12},
         "Dom Cobb krade tajemství z lidských snů. Poslední zakázka po něm chce opak: zasadit myšlenku do "
         "hlavy dědice obřího koncernu.",
         "A thief who steals secrets from dreams is asked to plant an idea instead.",
         {"Leonardo DiCaprio", "Joseph Gordon-Levitt", "Elliot Page", "Tom Hardy"}, L::CsAndEn},
        {157336, "tt0816692", "Interstellar", "Interstellar", "Interstellar", "en", "2014-11-05", 169, 8.4, 34000, 140.5,
         {12, 18, 878},
         "Země umírá a skupina astronautů se vydává červí dírou hledat lidstvu nový domov. Bývalý pilot Cooper "
         "za sebou nechává dceru a čas se mu vzdaluje.",
         "Explorers travel through a wormhole in search of a new home for humanity.",
         {"Matthew McConaughey", "Anne Hathaway", "Jessica Chastain", "Michael Caine"}},
        {155, "tt0468569", "Temný rytíř", "The Dark Knight", "The Dark Knight", "en", "2008-07-16", 152, 8.5, 32000, 88.1,
         {18, 28, 80, 53},
         "Batman, poručík Gordon a prokurátor Harvey Dent zatočí s gothamským podsvětím. Do hry ale vstupuje "
         "Joker, zločinec, který chce jen vidět svět hořet.",
         "Batman faces the Joker, a criminal mastermind who plunges Gotham into anarchy.",
         {"Christian Bale", "Heath Ledger", "Aaron Eckhart", "Gary Oldman"}},
        {13, "tt0109830", "Forrest Gump", "Forrest Gump", "Forrest Gump", "en", "1994-06-23", 142, 8.5, 26000, 70.2,
         {35, 18, 10749},
         "Prostoduchý Forrest Gump prochází americkými dějinami druhé poloviny dvacátého století a celý život "
         "nepřestává myslet na svou lásku Jenny.",
         "A kind man with a low IQ witnesses decades of American history while longing for his childhood love.",
         {"Tom Hanks", "Robin Wright", "Gary Sinise", "Sally Field"}, L::CsAndEn},
        {680, "tt0110912", "Pulp Fiction: Historky z podsvětí", "Pulp Fiction", "Pulp Fiction", "en", "1994-09-10", 154,
         8.5, 27000, 65.9, {53, 80},
         "Dva nájemní vrazi, boxer, gangsterova manželka a dvojice lupičů. Propletené příběhy losangeleského "
         "podsvětí vyprávěné bez ohledu na pořadí.",
         "The lives of two mob hitmen, a boxer, a gangster's wife and a pair of diner bandits intertwine.",
         {"John Travolta", "Samuel L. Jackson", "Uma Thurman", "Bruce Willis"}},
        {278, "tt0111161", "Vykoupení z věznice Shawshank", "The Shawshank Redemption", "The Shawshank Redemption", "en",
         "1994-09-23", 142, 8.7, 26500, 98.7, {18, 80},
         "Bankéř Andy Dufresne je odsouzen za vraždu, kterou nespáchal. Ve věznici Shawshank najde přítele "
         "a trpělivě čeká na svou šanci.",
         "Two imprisoned men bond over years, finding solace and redemption through acts of decency.",
         {"Tim Robbins", "Morgan Freeman", "Bob Gunton", "Clancy Brown"}},
        {238, "tt0068646", "Kmotr", "The Godfather", "The Godfather", "en", "1972-03-14", 175, 8.7, 20000, 110.0,
         {18, 80},
         "Stárnoucí hlava mafiánské rodiny Corleonů předává vládu nad svým impériem zdráhavému synovi Michaelovi.",
         "The ageing patriarch of an organised crime dynasty transfers control to his reluctant son.",
         {"Marlon Brando", "Al Pacino", "James Caan", "Diane Keaton"}},
        {120, "tt0120737", "Pán prstenů: Společenstvo prstenu", "The Lord of the Rings: The Fellowship of the Ring",
         "The Lord of the Rings: The Fellowship of the Ring", "en", "2001-12-18", 179, 8.4, 25000, 95.4, {12, 14, 28},
         "Mladý hobit Frodo zdědí prsten temného pána Saurona. Spolu s osmi společníky se vydává na cestu, "
         "aby jej zničil v ohni Hory osudu.",
         "A meek hobbit and eight companions set out to destroy the One Ring.",
         {"Elijah Wood", "Ian McKellen", "Viggo Mortensen", "Sean Astin"}, L::CsAndEn},
        {597, "tt0120338", "Titanic", "Titanic", "Titanic", "en", "1997-11-18", 194, 7.9, 24000, 120.3, {18, 10749},
         "Chudý malíř Jack a dívka z vyšší společnosti Rose se potkají na palubě luxusního parníku na jeho "
         "první a poslední plavbě.",
         "A poor artist and a wealthy young woman fall in love aboard the ill-fated RMS Titanic.",
         {"Leonardo DiCaprio", "Kate Winslet", "Billy Zane", "Kathy Bates"}},
        {105, "tt0088763", "Návrat do budoucnosti", "Back to the Future", "Back to the Future", "en", "1985-07-03", 116,
         8.3, 19500, 60.5, {12, 35, 878},
         "Teenager Marty McFly se strojem času doktora Browna omylem ocitne v roce 1955 a musí zajistit, aby se "
         "jeho rodiče do sebe zamilovali.",
         "A teenager is accidentally sent thirty years into the past in a time-travelling DeLorean.",
         {"Michael J. Fox", "Christopher Lloyd", "Lea Thompson", "Crispin Glover"}},
        {329, "tt0107290", "Jurský park", "Jurassic Park", "Jurassic Park", "en", "1993-06-11", 127, 7.9, 16000, 50.2,
         {12, 878},
         "Na ostrově u Kostariky vznikl zábavní park s naklonovanými dinosaury. Inspekce odborníků se změní "
         "v boj o přežití.",
         "A theme park of cloned dinosaurs suffers a major security breakdown.",
         {"Sam Neill", "Laura Dern", "Jeff Goldblum", "Richard Attenborough"}},
        {98, "tt0172495", "Gladiátor", "Gladiator", "Gladiator", "en", "2000-05-04", 155, 8.2, 19000, 72.8,
         {28, 18, 12},
         "Římský generál Maximus je zrazen a jeho rodina zavražděna. Jako gladiátor se vrací do Říma, aby se "
         "pomstil císaři Commodovi.",
         "A betrayed Roman general returns to Rome as a gladiator to avenge his family.",
         {"Russell Crowe", "Joaquin Phoenix", "Connie Nielsen", "Oliver Reed"}},
        {424, "tt0108052", "Schindlerův seznam", "Schindler's List", "Schindler's List", "en", "1993-12-15", 195, 8.6,
         15500, 55.0, {18, 36, 10752},
         "Podnikatel Oskar Schindler zaměstná ve své továrně židovské dělníky a postupně riskuje vše, aby je "
         "zachránil před holokaustem.",
         "A German industrialist saves more than a thousand Jewish refugees during the Holocaust.",
         {"Liam Neeson", "Ben Kingsley", "Ralph Fiennes", "Embeth Davidtz"}},
        {8587, "tt0110357", "Lví král", "The Lion King", "The Lion King", "en", "1994-06-24", 89, 8.3, 17500, 82.6,
         {10751, 16, 18},
         "Lvíče Simba má jednou vládnout Zemi předků. Po smrti otce, kterou zosnoval zákeřný strýc Scar, "
         "prchá do vyhnanství.",
         "A young lion prince flees his kingdom after the murder of his father.",
         {"Matthew Broderick", "Jeremy Irons", "James Earl Jones", "Nathan Lane"}, L::CsAndEn},
        {862, "tt0114709", "Toy Story: Příběh hraček", "Toy Story", "Toy Story", "en", "1995-10-30", 81, 8.0, 17800, 90.1,
         {16, 12, 10751, 35},
         "Kovboj Woody je Andyho nejoblíbenější hračka, dokud nedostane k narozeninám vesmírného strážce "
         "Buzze Rakeťáka.",
         "A cowboy doll feels threatened when a new space ranger action figure arrives.",
         {"Tom Hanks", "Tim Allen", "Don Rickles", "Jim Varney"}},
        {194, "tt0211915", "Amélie z Montmartru", "Amélie", "Le Fabuleux Destin d'Amélie Poulain", "fr", "2001-04-25",
         122, 7.9, 11000, 30.2, {35, 10749},
         "Plachá servírka Amélie se rozhodne tajně zlepšovat životy lidí kolem sebe. Na ten svůj přitom málem "
         "zapomene.",
         "A shy Parisian waitress secretly orchestrates the lives of the people around her.",
         {"Audrey Tautou", "Mathieu Kassovitz", "Rufus", "Yolande Moreau"}, L::OtherLanguage},
        {438631, "tt1160419", "Duna", "Dune", "Dune", "en", "2021-09-15", 155, 7.8, 12000, 150.7, {878, 12},
         "Paul Atreides, syn vévody, odchází s rodinou na pouštní planetu Arrakis, jediný zdroj nejcennější "
         "látky ve vesmíru.",
         "Paul Atreides leads his family to Arrakis, the most dangerous planet in the universe.",
         {"Timothée Chalamet", "Rebecca Ferguson", "Oscar Isaac", "Zendaya"}, L::CsAndEn},
        {872585, "tt15398776", "Oppenheimer", "Oppenheimer", "Oppenheimer", "en", "2023-07-19", 181, 8.1, 9500, 180.3,
         {18, 36},
         "Příběh amerického fyzika J. Roberta Oppenheimera a jeho role ve vývoji atomové bomby.",
         "The story of J. Robert Oppenheimer's role in the development of the atomic bomb.",
         {"Cillian Murphy", "Emily Blunt", "Matt Damon", "Robert Downey Jr."}},
        {275, "tt0116282", "Fargo", "Fargo", "Fargo", "en", "1996-03-08", 98, 7.9, 7000, 28.3, {80, 18, 53},
         "Prodavač aut z Minnesoty si najme dva grázly, aby unesli jeho manželku. Vyšetřování se ujme těhotná "
         "policejní náčelnice Marge Gundersonová.",
         "A car salesman's plot to have his wife kidnapped goes badly wrong.",
         {"Frances McDormand", "William H. Macy", "Steve Buscemi", "Peter Stormare"}},
        {496243, "tt6751668", "Parazit", "Parasite", "기생충", "ko", "2019-05-30", 133, 8.5, 17000, 75.4,
         {35, 53, 18},
         "Chudá rodina Kimových se postupně vetře do služeb bohatých Parkových. Soužití dvou světů se ale "
         "vymkne kontrole.",
         "A poor family schemes to become employed by a wealthy household.",
         {"Song Kang-ho", "Lee Sun-kyun", "Cho Yeo-jeong", "Choi Woo-shik"}, L::NoLanguage},
        {129, "tt0245429", "Cesta do fantazie", "Spirited Away", "千と千尋の神隠し", "ja", "2001-07-20", 125, 8.5, 15500,
         66.8, {16, 10751, 14},
         "Desetiletá Čihiro se ocitne ve světě duchů a musí pracovat v lázních čarodějnice Jubaby, aby "
         "zachránila své rodiče.",
         "A ten-year-old girl wanders into a world ruled by gods, witches and spirits.",
         {"Rumi Hiiragi", "Miyu Irino", "Mari Natsuki", "Takashi Naito"}},
        {497, "tt0120689", "Zelená míle", "The Green Mile", "The Green Mile", "en", "1999-12-10", 189, 8.5, 16500, 70.0,
         {14, 18, 80},
         "Dozorce Paul Edgecomb hlídá cely smrti. Nový vězeň, obr John Coffey odsouzený za vraždu, má "
         "neobyčejný dar.",
         "A death-row guard discovers that one of his prisoners has a miraculous gift.",
         {"Tom Hanks", "Michael Clarke Duncan", "David Morse", "Bonnie Hunt"}},
        {101, "tt0110413", "Leon", "Léon: The Professional", "Léon", "fr", "1994-09-14", 111, 8.3, 14000, 48.5,
         {80, 18, 28},
         "Nájemný vrah Leon ujme dvanáctiletou Mathildu, jejíž rodinu vyvraždil zkorumpovaný policista. "
         "Dívka se chce naučit jeho řemeslo.",
         "A professional assassin takes in a twelve-year-old girl whose family was murdered.",
         {"Jean Reno", "Natalie Portman", "Gary Oldman", "Danny Aiello"}, L::EnOnly},
    };
    // Returning the static by reference is valid after the function exits because the object is
    // not on the stack. The order callers see is the order written above: the Czech-language films
    // first, then the others, with no sorting by date, title or number. A caller that needs a
    // particular order has to sort its own copy. Nothing checks for duplicate entries either, so a
    // new film needs a first number and a tt identifier that are not already used in the list.
    return list;
}

} // namespace TmdbCatalogue
