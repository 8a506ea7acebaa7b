/*
 * Holds the words the game speaks, in tables by language, and turns them into sound when a line is
 * first asked for. SpokenLine is the way in: it has Speak synthesize whole sets, one after
 * another, into a store that lasts as long as the program, and hands out pointers into it. WordsOf
 * tells Speak which table and which speaker a set has. WriteSpokenSample and SpokenSeconds take a
 * line from the store and shape it with GameSpeech, for a file or for its length. The synthesizer
 * carries state from line to line, so the order of the sets, languages and rows is part of the
 * result.
 */
#include "mkdata/spokenlines.h"

#include "game/fx/codriver.h"
#include "game/fx/presnd.h"
#include "game/hud/endspeech.h"
#include "mkdata/qvpr.h"
#include "mkdata/wav.h"

#include <cstdio>
#include <mutex>

namespace mkdata {

namespace {

// In sample order: warnings, the corner numbers and kinds, directions, features, changes, the
// hazards, and the word that joins two calls.
constexpr SpokenWords kCoDriverWords[kCoDriverSamples] = {
    {"caution", "attention", "Achtung", "cuidado", "attenzione"},
    {"care", "prudence", "Vorsicht", "precaución", "prudenza"},
    {"long", "long", "lang", "larga", "lunga"},
    {"one", "un", "eins", "uno", "uno"},
    {"two", "deux", "zwei", "dos", "due"},
    {"three", "trois", "drei", "tres", "tre"},
    {"four", "quatre", "vier", "cuatro", "quattro"},
    {"five", "cinq", "fünf", "cinco", "cinque"},
    {"square", "équerre", "neunzig", "escuadra", "squadra"},
    {"hairpin", "épingle", "Haarnadel", "horquilla", "tornante"},
    {"tight hairpin", "épingle serrée", "enge Haarnadel", "horquilla cerrada", "tornante stretto"},
    {"right", "droite", "rechts", "derecha", "destra"},
    {"left", "gauche", "links", "izquierda", "sinistra"},
    {"over crest", "sommet", "über Kuppe", "cambio de rasante", "dosso"},
    {"over jump", "saut", "Sprung", "salto", "salto"},
    {"over bridge", "sur le pont", "über Brücke", "sobre puente", "sul ponte"},
    {"under bridge", "sous le pont", "unter Brücke", "bajo puente", "sotto il ponte"},
    {"over finish", "arrivée", "ins Ziel", "a meta", "arrivo"},
    {"over bump", "sur bosse", "Bodenwelle", "sobre bache", "cunetta"},
    {"tightens", "se referme", "zieht zu", "cierra", "chiude"},
    {"opens", "s'ouvre", "macht auf", "abre", "apre"},
    {"don't cut", "ne coupe pas", "nicht schneiden", "no cortes", "non tagliare"},
    {"rocks", "rochers", "Felsen", "rocas", "rocce"},
    {"cones", "cônes", "Pylonen", "conos", "coni"},
    {"bales", "bottes de paille", "Strohballen", "pacas de paja", "balle di paglia"},
    {"trees", "arbres", "Bäume", "árboles", "alberi"},
    {"tree", "arbre", "Baum", "árbol", "albero"},
    {"gate", "portail", "Tor", "puerta", "cancello"},
    {"through gate", "dans le portail", "durchs Tor", "por la puerta", "nel cancello"},
    {"post", "poteau", "Pfosten", "poste", "palo"},
    {"fence", "clôture", "Zaun", "valla", "recinto"},
    {"wall", "mur", "Mauer", "muro", "muro"},
    {"ditch", "fossé", "Graben", "cuneta", "fosso"},
    {"bank", "talus", "Böschung", "talud", "argine"},
    {"tyres", "pneus", "Reifen", "neumáticos", "gomme"},
    {"water splash", "passage à gué", "Wasserdurchfahrt", "paso de agua", "guado"},
    {"logs", "rondins", "Baumstämme", "troncos", "tronchi"},
    {"hole inside", "trou à l'intérieur", "Loch innen", "bache por dentro", "buca all'interno"},
    {"hole outside", "trou à l'extérieur", "Loch außen", "bache por fuera", "buca all'esterno"},
    {"into", "puis", "dann", "luego", "poi"},
};

// The row is the number said, with "Go!" as 0, so that row 3 says "Three" in each language. The
// rows are spoken in this order too, from "Go!" up to "Five", although a count-down plays them the
// other way round. The array's length comes from its constant: a row too many doesn't compile, but
// a row too few does, and leaves the last entry without words.
constexpr SpokenWords kCountdownWords[kCountdownSamples] = {
    {"Go!", "Partez !", "Los!", "¡Vamos!", "Via!"},
    {"One", "Un", "Eins", "Uno", "Uno"},
    {"Two", "Deux", "Zwei", "Dos", "Due"},
    {"Three", "Trois", "Drei", "Tres", "Tre"},
    {"Four", "Quatre", "Vier", "Cuatro", "Quattro"},
    {"Five", "Cinq", "Fünf", "Cinco", "Cinque"},
};

// By when the game plays them: 0 after a stage in the first three places, 1 there or in the
// championship's places 4 to 6; 2 to 4 in places 4 to 6; 5 and 6 after a stage from place 7 on,
// 7 there or in the championship's; 8 after a stage in places 4 to 6; 9 and 10 in the first three
// of anything; 11 after a rally in the first three; 12 and 13 after a rally or the championship
// from place 7 on; 14 on the podium of a rally or the championship; 15 after a rally from place 7
// on or in the championship's places 4 to 6.
constexpr SpokenWords kRemarkWords[kEndStageRemarks] = {
    {"Great stage! That was quick.", "Superbe spéciale ! C'était rapide.", "Tolle Prüfung! Das war schnell.",
     "¡Gran tramo! Eso fue rápido.", "Grande prova! Siamo stati veloci."},
    {"Good job. Keep that up.", "Bon travail. Continue comme ça.", "Gute Arbeit. Weiter so.",
     "Buen trabajo. Sigue así.", "Ottimo lavoro. Continua così."},
    {"Not bad, but there's more time out there.", "Pas mal, mais on peut gagner du temps.",
     "Nicht schlecht, aber da ist noch Zeit drin.", "No está mal, pero se puede ganar tiempo.",
     "Non male, ma si può guadagnare ancora tempo."},
    {"A solid drive. We can push a bit harder.", "Une course solide. On peut attaquer un peu plus.",
     "Solide gefahren. Wir können noch mehr angreifen.", "Una conducción sólida. Podemos apretar un poco más.",
     "Una guida solida. Possiamo spingere un po' di più."},
    {"Respectable. Let's find a few more seconds.", "Honorable. Trouvons encore quelques secondes.",
     "Ordentlich. Holen wir noch ein paar Sekunden.", "Respetable. Busquemos unos segundos más.",
     "Dignitoso. Troviamo ancora qualche secondo."},
    {"That was slow. We need to push on.", "C'était lent. Il faut attaquer.", "Das war langsam. Wir müssen Gas geben.",
     "Eso fue lento. Tenemos que apretar.", "Siamo stati lenti. Dobbiamo spingere."},
    {"We lost a lot of time on that one.", "On a perdu beaucoup de temps sur celle-là.",
     "Da haben wir viel Zeit verloren.", "Hemos perdido mucho tiempo en este tramo.",
     "Abbiamo perso molto tempo in questa prova."},
    {"That just isn't good enough.", "Ce n'est vraiment pas assez bien.", "Das ist einfach nicht gut genug.",
     "Eso no es suficiente.", "Così non basta."},
    {"Middle of the pack. We can do better.", "Milieu de peloton. On peut faire mieux.",
     "Mittelfeld. Das können wir besser.", "En mitad de la tabla. Podemos hacerlo mejor.",
     "A metà classifica. Possiamo fare di meglio."},
    {"Fantastic driving!", "Pilotage fantastique !", "Fantastisch gefahren!", "¡Conducción fantástica!",
     "Guida fantastica!"},
    {"Brilliant! We're right up there with the best.", "Génial ! On est parmi les meilleurs.",
     "Klasse! Wir sind ganz vorne dabei.", "¡Genial! Estamos entre los mejores.", "Splendido! Siamo tra i migliori."},
    {"What a rally! A superb result.", "Quel rallye ! Un résultat superbe.", "Was für eine Rallye! Ein super Ergebnis.",
     "¡Menudo rally! Un resultado magnífico.", "Che rally! Un risultato superbo."},
    {"A tough event. We'll do better next time.", "Une épreuve difficile. On fera mieux la prochaine fois.",
     "Eine harte Rallye. Nächstes Mal machen wir es besser.", "Una prueba dura. La próxima vez lo haremos mejor.",
     "Una gara dura. La prossima volta andrà meglio."},
    {"Disappointing. We have a lot of work to do.", "Décevant. On a beaucoup de travail.",
     "Enttäuschend. Wir haben noch viel Arbeit vor uns.", "Decepcionante. Tenemos mucho trabajo por delante.",
     "Deludente. Abbiamo molto lavoro da fare."},
    {"We're on the podium!", "On est sur le podium !", "Wir stehen auf dem Podium!", "¡Estamos en el podio!",
     "Siamo sul podio!"},
    {"Well, we got there in the end.", "Bon, on est arrivés au bout.", "Na ja, wenigstens sind wir angekommen.",
     "Bueno, al menos llegamos al final.", "Beh, almeno siamo arrivati in fondo."},
};

// The introductions by task (the first, the second, every later one), short because the lesson
// waits for them; the school's count-down; the verdicts from the worst to the best; then the
// advice in the order the lesson loads it. Where one file serves two remarks its words fit both:
// the direction remarks also say the pupil is going the wrong way, the eighth damage remark also
// answers reversing, the position remark also a car off the track, the last near-end remark also
// the laps done and the first easy lesson two seconds in, its car maybe still on its start.
constexpr SchoolLine kSchoolLines[] = {
    {"intro0/0.wav",
     {"Right, let's begin.", "Bon, on commence.", "Gut, los geht's.", "Bien, empezamos.", "Bene, cominciamo."}},
    {"intro0/1.wav",
     {"First, the basics.", "D'abord, les bases.", "Erst die Grundlagen.", "Primero, lo básico.", "Prima le basi."}},
    {"intro0/2.wav",
     {"Listen, and drive.", "Écoute, et roule.", "Hör zu, und fahr.", "Escucha, y conduce.", "Ascolta, e guida."}},
    {"intro1/0.wav",
     {"Now, the cones.", "Maintenant, les cônes.", "Jetzt die Pylonen.", "Ahora, los conos.", "Ora, i coni."}},
    {"intro1/1.wav",
     {"Round the cones.", "Autour des cônes.", "Um die Pylonen.", "Alrededor de los conos.", "Intorno ai coni."}},
    {"intro1/2.wav",
     {"Loop the cones.", "Tourne aux cônes.", "Runden um die Kegel.", "Vueltas a los conos.", "Gira ai coni."}},
    {"intro2/0.wav",
     {"Now, the road.", "Maintenant, la route.", "Jetzt die Straße.", "Ahora, la carretera.", "Ora, la strada."}},
    {"intro2/1.wav",
     {"Fast, but clean.", "Vite, mais propre.", "Schnell, aber sauber.", "Rápido, pero limpio.", "Veloce, ma pulito."}},
    {"intro2/2.wav",
     {"Show me your best.", "Montre-moi tout.", "Zeig, was du kannst.", "Muéstrame lo mejor.", "Fammi vedere."}},
    {"intro2/3.wav", {"Off you go.", "Vas-y.", "Fahr los.", "Adelante.", "Vai pure."}},
    {"intro2/go.wav", {"Go!", "Partez !", "Los!", "¡Vamos!", "Via!"}},
    {"intro2/one.wav", {"One", "Un", "Eins", "Uno", "Uno"}},
    {"intro2/two.wav", {"Two", "Deux", "Zwei", "Dos", "Due"}},
    {"intro2/three.wav", {"Three", "Trois", "Drei", "Tres", "Tre"}},
    {"exit/0.wav",
     {"That was poor. You'll have to do it again.", "C'était médiocre. Il faudra recommencer.",
      "Das war schwach. Das musst du wiederholen.", "Eso ha sido flojo. Tendrás que repetirlo.",
      "Scarso. Dovrai rifarlo."}},
    {"exit/1.wav",
     {"Not bad, but there's room to improve.", "Pas mal, mais tu peux mieux faire.",
      "Nicht schlecht, aber da geht noch mehr.", "No está mal, pero puedes mejorar.", "Non male, ma puoi migliorare."}},
    {"exit/2.wav",
     {"An average run. Keep practising.", "Un passage moyen. Continue à t'entraîner.",
      "Eine mittelmäßige Fahrt. Übe weiter.", "Una pasada normal. Sigue practicando.",
      "Una prova nella media. Continua ad allenarti."}},
    {"exit/3.wav",
     {"You're getting there. A bit more work.", "Tu progresses. Encore un peu de travail.",
      "Du kommst voran. Noch etwas Arbeit.", "Vas mejorando. Un poco más de trabajo.",
      "Stai migliorando. Ancora un po' di lavoro."}},
    {"exit/4.wav",
     {"Good driving. Well done.", "Bon pilotage. Bien joué.", "Gut gefahren. Gut gemacht.",
      "Buena conducción. Bien hecho.", "Buona guida. Ben fatto."}},
    {"exit/5.wav",
     {"That was a good run.", "C'était un bon passage.", "Das war eine gute Fahrt.", "Ha sido una buena pasada.",
      "È stata una bella prova."}},
    {"exit/6.wav",
     {"Nicely done, you're learning fast.", "Joli travail, tu apprends vite.", "Schön gemacht, du lernst schnell.",
      "Bien hecho, aprendes rápido.", "Ben fatto, impari in fretta."}},
    {"exit/7.wav",
     {"Excellent! That was a perfect run.", "Excellent ! C'était parfait.", "Ausgezeichnet! Das war perfekt.",
      "¡Excelente! Ha sido perfecto.", "Eccellente! È stata una prova perfetta."}},
    {"advice/speed/toofast/0.wav", {"Too fast!", "Trop vite !", "Zu schnell!", "¡Demasiado rápido!", "Troppo veloce!"}},
    {"advice/speed/toofast/1.wav",
     {"Slow down, you're too quick.", "Ralentis, tu vas trop vite.", "Langsamer, du bist zu schnell.",
      "Frena, vas demasiado rápido.", "Rallenta, vai troppo forte."}},
    {"advice/speed/toofast/2.wav",
     {"Ease off, too much speed.", "Lève le pied, trop de vitesse.", "Geh vom Gas, zu viel Tempo.",
      "Levanta el pie, demasiada velocidad.", "Alza il piede, troppa velocità."}},
    {"advice/speed/toofast/3.wav",
     {"Brake earlier, that was too fast.", "Freine plus tôt, c'était trop rapide.",
      "Früher bremsen, das war zu schnell.", "Frena antes, eso fue muy rápido.", "Frena prima, era troppo veloce."}},
    {"advice/speed/toofast/4.wav",
     {"Too fast into that one.", "Trop vite dans celui-là.", "Da zu schnell rein.", "Entraste demasiado rápido.",
      "Sei entrato troppo veloce."}},
    {"advice/speed/toofast/5.wav",
     {"Lift off, you're going too fast.", "Lâche l'accélérateur, tu vas trop vite.", "Gas weg, du bist zu schnell.",
      "Suelta el gas, vas muy rápido.", "Molla il gas, vai troppo forte."}},
    {"advice/speed/toofast/6.wav",
     {"Too fast, you're sliding all over the place.", "Trop vite, tu glisses partout.",
      "Zu schnell, du rutschst überall herum.", "Demasiado rápido, vas derrapando por todas partes.",
      "Troppo veloce, scivoli dappertutto."}},
    {"advice/speed/correct/0.wav",
     {"Good speed.", "Bonne vitesse.", "Gutes Tempo.", "Buena velocidad.", "Buona velocità."}},
    {"advice/speed/correct/1.wav",
     {"That's the right speed.", "C'est la bonne vitesse.", "Das ist das richtige Tempo.",
      "Esa es la velocidad correcta.", "Questa è la velocità giusta."}},
    {"advice/speed/correct/2.wav", {"Nice pace.", "Joli rythme.", "Schönes Tempo.", "Buen ritmo.", "Bel ritmo."}},
    {"advice/speed/correct/3.wav",
     {"Speed's fine.", "La vitesse est bonne.", "Das Tempo passt.", "La velocidad está bien.", "La velocità va bene."}},
    {"advice/speed/correct/4.wav",
     {"Perfect speed there.", "Vitesse parfaite ici.", "Perfektes Tempo.", "Velocidad perfecta.",
      "Velocità perfetta."}},
    {"advice/speed/correct/5.wav",
     {"Good, keep that pace.", "Bien, garde ce rythme.", "Gut, halte das Tempo.", "Bien, mantén ese ritmo.",
      "Bene, mantieni questo ritmo."}},
    {"advice/speed/correct/6.wav",
     {"Well judged.", "Bien dosé.", "Gut eingeschätzt.", "Bien calculado.", "Ben calcolato."}},
    {"advice/speed/tooslow/0.wav", {"Too slow!", "Trop lent !", "Zu langsam!", "¡Demasiado lento!", "Troppo lento!"}},
    {"advice/speed/tooslow/1.wav",
     {"Faster, come on.", "Plus vite, allez.", "Schneller, komm schon.", "Más rápido, vamos.", "Più veloce, dai."}},
    {"advice/speed/tooslow/2.wav",
     {"You can go quicker there.", "Tu peux aller plus vite ici.", "Da kannst du schneller fahren.",
      "Ahí puedes ir más rápido.", "Lì puoi andare più forte."}},
    {"advice/speed/tooslow/3.wav",
     {"Put your foot down.", "Appuie sur l'accélérateur.", "Gib Gas.", "Pisa el acelerador.",
      "Schiaccia l'acceleratore."}},
    {"advice/speed/tooslow/4.wav",
     {"Too slow, more throttle.", "Trop lent, accélère.", "Zu langsam, mehr Gas.", "Muy lento, más gas.",
      "Troppo lento, più gas."}},
    {"advice/speed/tooslow/5.wav",
     {"Speed up a bit.", "Accélère un peu.", "Etwas schneller.", "Acelera un poco.", "Accelera un po'."}},
    {"advice/speed/tooslow/6.wav",
     {"Don't be shy, go faster.", "N'aie pas peur, va plus vite.", "Keine Angst, fahr schneller.",
      "No seas tímido, ve más rápido.", "Non avere paura, vai più veloce."}},
    {"advice/dirctn/wrong/0.wav",
     {"Wrong direction!", "Mauvaise direction !", "Falsche Richtung!", "¡Dirección equivocada!",
      "Direzione sbagliata!"}},
    {"advice/dirctn/wrong/1.wav",
     {"You're pointing the wrong way.", "Tu pars dans le mauvais sens.", "Du zeigst in die falsche Richtung.",
      "Vas en la dirección equivocada.", "Stai puntando nella direzione sbagliata."}},
    {"advice/dirctn/wrong/2.wav",
     {"Watch where you're heading.", "Regarde où tu vas.", "Pass auf, wohin du fährst.", "Mira hacia dónde vas.",
      "Guarda dove vai."}},
    {"advice/dirctn/wrong/3.wav",
     {"That's the wrong way!", "C'est le mauvais sens !", "Das ist die falsche Richtung!",
      "¡Ese es el camino equivocado!", "È la strada sbagliata!"}},
    {"advice/dirctn/wrong/4.wav",
     {"Turn round, wrong direction.", "Fais demi-tour, mauvaise direction.", "Dreh um, falsche Richtung.",
      "Da la vuelta, dirección equivocada.", "Gira, direzione sbagliata."}},
    {"advice/dirctn/correct/0.wav",
     {"Good line.", "Bonne trajectoire.", "Gute Linie.", "Buena trazada.", "Buona traiettoria."}},
    {"advice/dirctn/correct/1.wav",
     {"Nicely pointed.", "Bien placé.", "Schön ausgerichtet.", "Bien orientado.", "Ben orientato."}},
    {"advice/dirctn/correct/2.wav", {"That's the way.", "C'est ça.", "Genau so.", "Así se hace.", "Così si fa."}},
    {"advice/dirctn/correct/3.wav",
     {"Good direction.", "Bonne direction.", "Gute Richtung.", "Buena dirección.", "Buona direzione."}},
    {"advice/dirctn/correct/4.wav", {"Spot on.", "Parfait.", "Genau richtig.", "Perfecto.", "Perfetto."}},
    {"advice/sliding/toomuch/0.wav",
     {"Too much sliding.", "Tu glisses trop.", "Du rutschst zu viel.", "Derrapas demasiado.", "Scivoli troppo."}},
    {"advice/sliding/toomuch/1.wav",
     {"Stop sliding about.", "Arrête de glisser partout.", "Hör auf herumzurutschen.", "Deja de derrapar.",
      "Smetti di scivolare."}},
    {"advice/sliding/toomuch/2.wav",
     {"Less sideways, more forwards.", "Moins de travers, plus droit.", "Weniger quer, mehr geradeaus.",
      "Menos de lado, más recto.", "Meno di traverso, più dritto."}},
    {"advice/sliding/correct/0.wav",
     {"Nice slide.", "Belle glisse.", "Schöner Drift.", "Bonito derrape.", "Bella derapata."}},
    {"advice/sliding/correct/1.wav",
     {"Good control of the slide.", "Glisse bien contrôlée.", "Den Drift gut kontrolliert.",
      "Buen control del derrape.", "Derapata ben controllata."}},
    {"advice/sliding/correct/2.wav",
     {"Lovely, well balanced.", "Superbe, bien équilibré.", "Herrlich, gut ausbalanciert.",
      "Precioso, bien equilibrado.", "Bellissimo, ben bilanciato."}},
    {"advice/sliding/toolttle/0.wav",
     {"Slide it more.", "Fais-la glisser davantage.", "Lass ihn mehr rutschen.", "Derrapa más.", "Derapa di più."}},
    {"advice/sliding/toolttle/1.wav",
     {"Let the back end out a bit.", "Laisse un peu sortir l'arrière.", "Lass das Heck etwas kommen.",
      "Deja salir un poco la trasera.", "Lascia uscire un po' il posteriore."}},
    {"advice/sliding/toolttle/2.wav",
     {"More sideways there.", "Plus de travers ici.", "Da mehr quer.", "Más de lado ahí.", "Più di traverso lì."}},
    {"advice/position/wrong/0.wav",
     {"You're off the line.", "Tu es hors de la trajectoire.", "Du bist von der Linie ab.",
      "Te has salido de la trazada.", "Sei fuori traiettoria."}},
    {"advice/position/correct/0.wav",
     {"Good position.", "Bonne position.", "Gute Position.", "Buena posición.", "Buona posizione."}},
    {"advice/brake/toomuch/0.wav",
     {"Too much brake.", "Trop de frein.", "Zu viel Bremse.", "Demasiado freno.", "Troppo freno."}},
    {"advice/brake/correct/0.wav",
     {"Good braking.", "Bon freinage.", "Gut gebremst.", "Buena frenada.", "Buona frenata."}},
    {"advice/brake/toolttle/0.wav",
     {"Brake harder.", "Freine plus fort.", "Stärker bremsen.", "Frena más fuerte.", "Frena più forte."}},
    {"advice/hndbrake/toomuch/0.wav",
     {"Too much handbrake.", "Trop de frein à main.", "Zu viel Handbremse.", "Demasiado freno de mano.",
      "Troppo freno a mano."}},
    {"advice/hndbrake/correct/0.wav",
     {"Good use of the handbrake.", "Bonne utilisation du frein à main.", "Handbremse gut eingesetzt.",
      "Buen uso del freno de mano.", "Buon uso del freno a mano."}},
    {"advice/hndbrake/toolttle/0.wav",
     {"More handbrake there.", "Plus de frein à main ici.", "Da mehr Handbremse.", "Más freno de mano ahí.",
      "Più freno a mano lì."}},
    {"advice/damage/damage0.wav", {"Careful!", "Attention !", "Vorsicht!", "¡Cuidado!", "Attento!"}},
    {"advice/damage/damage1.wav", {"Watch it!", "Fais gaffe !", "Pass auf!", "¡Ojo!", "Occhio!"}},
    {"advice/damage/damage2.wav",
     {"Mind the car!", "Ménage la voiture !", "Schon das Auto!", "¡Cuida el coche!", "Attento alla macchina!"}},
    {"advice/damage/damage3.wav",
     {"That'll leave a mark.", "Ça va laisser une trace.", "Das gibt eine Delle.", "Eso dejará marca.",
      "Questo lascerà il segno."}},
    {"advice/damage/damage4.wav",
     {"Easy, you hit something.", "Doucement, tu as touché quelque chose.", "Langsam, du hast etwas getroffen.",
      "Tranquilo, has chocado con algo.", "Piano, hai colpito qualcosa."}},
    {"advice/damage/damage5.wav",
     {"Ouch, that did some damage.", "Aïe, ça a fait des dégâts.", "Autsch, das gab Schaden.", "Uf, eso ha hecho daño.",
      "Ahi, questo ha fatto danni."}},
    {"advice/damage/damage6.wav",
     {"That was a big hit!", "Gros choc !", "Das war ein harter Einschlag!", "¡Menudo golpe!", "Che botta!"}},
    {"advice/damage/damage7.wav",
     {"Watch what you're doing with the car!", "Fais attention à ce que tu fais avec la voiture !",
      "Pass auf, was du mit dem Auto machst!", "¡Cuidado con lo que haces con el coche!",
      "Attento a quello che fai con la macchina!"}},
    {"advice/damage/damage8.wav",
     {"You've rolled it!", "Tu as fait un tonneau !", "Du hast dich überschlagen!", "¡Has volcado!",
      "Ti sei ribaltato!"}},
    {"advice/damage/damage9.wav",
     {"Over she goes! That's a lot of damage.", "Sur le toit ! Que de dégâts.", "Aufs Dach! Das ist viel Schaden.",
      "¡Vuelta de campana! Eso es mucho daño.", "Capottato! Quanti danni."}},
    {"advice/apcrash/0.wav",
     {"Are you all right? Off you go again.", "Ça va ? Repars.", "Alles in Ordnung? Weiter geht's.",
      "¿Estás bien? Sigue adelante.", "Tutto bene? Riparti."}},
    {"advice/apcrash/1.wav",
     {"Shake it off and carry on.", "Oublie ça et continue.", "Schüttel es ab und mach weiter.", "Olvídalo y continúa.",
      "Lascia stare e continua."}},
    {"advice/apcrash/2.wav",
     {"Back on the road and keep going.", "Reviens sur la route et continue.", "Zurück auf die Straße und weiter.",
      "Vuelve a la carretera y sigue.", "Torna in strada e prosegui."}},
    {"advice/sniper/0.wav",
     {"Come on, get going!", "Allez, démarre !", "Los, fahr schon!", "¡Vamos, arranca!", "Dai, parti!"}},
    {"advice/sniper/1.wav",
     {"What are you waiting for?", "Qu'est-ce que tu attends ?", "Worauf wartest du?", "¿A qué esperas?",
      "Cosa aspetti?"}},
    {"advice/sniper/2.wav",
     {"Don't just sit there.", "Ne reste pas planté là.", "Steh nicht nur herum.", "No te quedes ahí parado.",
      "Non stare lì fermo."}},
    {"advice/sniper/3.wav", {"Off you go!", "C'est parti !", "Fahr los!", "¡Adelante!", "Vai!"}},
    {"advice/sniper/4.wav",
     {"Move it, the clock's running.", "Bouge, le chrono tourne.", "Beweg dich, die Uhr läuft.",
      "Muévete, el reloj corre.", "Muoviti, il tempo scorre."}},
    {"advice/failing/0.wav",
     {"You're going the wrong way! Turn around.", "Tu vas dans le mauvais sens ! Fais demi-tour.",
      "Du fährst in die falsche Richtung! Dreh um.", "¡Vas en sentido contrario! Da la vuelta.",
      "Vai contromano! Gira."}},
    {"advice/failing/1.wav",
     {"Wrong way! Get back on the course.", "Mauvais sens ! Reviens sur le parcours.",
      "Falsche Richtung! Zurück auf die Strecke.", "¡Sentido contrario! Vuelve al recorrido.",
      "Senso sbagliato! Torna sul percorso."}},
    {"advice/failing/2.wav",
     {"Turn round, you're heading the wrong way.", "Fais demi-tour, tu vas à l'envers.",
      "Wende, du fährst verkehrt herum.", "Gira, vas al revés.", "Gira, stai andando al contrario."}},
    {"advice/failing/3.wav",
     {"This is the wrong way, turn back now.", "Ce n'est pas le bon sens, reviens tout de suite.",
      "Das ist die falsche Richtung, kehr sofort um.", "Este no es el camino, vuelve ya.",
      "Non è la strada giusta, torna indietro subito."}},
    {"advice/failing/4.wav",
     {"Last warning, turn round!", "Dernier avertissement, fais demi-tour !", "Letzte Warnung, dreh um!",
      "¡Último aviso, da la vuelta!", "Ultimo avvertimento, gira!"}},
    {"advice/failing/5.wav",
     {"You're about to fail this lesson.", "Tu vas échouer à cette leçon.", "Gleich fällst du durch.",
      "Estás a punto de suspender esta lección.", "Stai per fallire questa lezione."}},
    {"advice/failing/6.wav",
     {"One more mistake and you're out.", "Encore une erreur et c'est fini.", "Noch ein Fehler und du bist raus.",
      "Un error más y estás fuera.", "Un altro errore e sei fuori."}},
    {"advice/failing/7.wav",
     {"I'm running out of patience.", "Je perds patience.", "Meine Geduld ist bald zu Ende.",
      "Se me acaba la paciencia.", "Sto perdendo la pazienza."}},
    {"advice/failing/8.wav",
     {"Turn round now or you fail.", "Fais demi-tour maintenant ou tu échoues.",
      "Dreh jetzt um, sonst fällst du durch.", "Da la vuelta ahora o suspendes.", "Gira adesso o sei bocciato."}},
    {"advice/failing/9.wav",
     {"This is your final chance.", "C'est ta dernière chance.", "Das ist deine letzte Chance.",
      "Es tu última oportunidad.", "È la tua ultima possibilità."}},
    {"advice/failing/10.wav",
     {"That's it, you've failed.", "C'est fini, tu as échoué.", "Das war's, durchgefallen.",
      "Se acabó, has suspendido.", "Basta, sei bocciato."}},
    {"advice/objects/0.wav",
     {"You hit the tyres.", "Tu as touché les pneus.", "Du hast die Reifen getroffen.", "Has golpeado los neumáticos.",
      "Hai colpito le gomme."}},
    {"advice/objects/1.wav",
     {"Into the straw bales!", "Dans les bottes de paille !", "In die Strohballen!", "¡Contra las pacas de paja!",
      "Contro le balle di paglia!"}},
    {"advice/objects/2.wav",
     {"That was metal, be careful.", "C'était du métal, attention.", "Das war Metall, vorsichtig.",
      "Eso era metal, cuidado.", "Era metallo, attenzione."}},
    {"advice/objects/3.wav",
     {"You hit a cone.", "Tu as touché un cône.", "Du hast eine Pylone umgefahren.", "Has tirado un cono.",
      "Hai preso un cono."}},
    {"advice/objects/4.wav",
     {"Watch the cones!", "Attention aux cônes !", "Achte auf die Pylonen!", "¡Cuidado con los conos!",
      "Attento ai coni!"}},
    {"advice/objects/5.wav",
     {"Another cone down.", "Encore un cône par terre.", "Noch eine Pylone umgefahren.", "Otro cono en el suelo.",
      "Un altro cono a terra."}},
    {"advice/nearend/0.wav",
     {"Nearly there. Keep it tidy to the finish.", "Presque fini. Reste propre jusqu'à l'arrivée.",
      "Fast geschafft. Bleib sauber bis ins Ziel.", "Casi está. Limpio hasta la meta.",
      "Quasi finito. Resta pulito fino all'arrivo."}},
    {"advice/nearend/1.wav",
     {"Last loop now. Make it a clean one.", "Dernier tour. Fais-le proprement.", "Letzte Runde. Mach sie sauber.",
      "Última vuelta. Que sea limpia.", "Ultimo giro. Fallo pulito."}},
    {"advice/nearend/2.wav",
     {"Now bring it to a stop between the cones.", "Maintenant arrête-toi entre les cônes.",
      "Jetzt halt zwischen den Pylonen an.", "Ahora para entre los conos.", "Ora fermati tra i coni."}},
    {"advice/nearend/3.wav",
     {"Think ahead now, to where you have to finish.", "Pense dès maintenant à l'endroit où tu dois finir.",
      "Denk jetzt schon daran, wo du ankommen musst.", "Piensa ya en dónde tienes que terminar.",
      "Pensa già a dove devi finire."}},
    {"advice/cones/tooclose/0.wav",
     {"Too close to the cones.", "Trop près des cônes.", "Zu nah an den Pylonen.", "Demasiado cerca de los conos.",
      "Troppo vicino ai coni."}},
    {"advice/cones/toowide/0.wav",
     {"Too wide, tighter round the cones.", "Trop large, serre autour des cônes.", "Zu weit, enger um die Pylonen.",
      "Muy abierto, más cerca de los conos.", "Troppo largo, più stretto intorno ai coni."}},
    {"advice/cones/toowide/1.wav",
     {"Keep closer to the cones.", "Reste plus près des cônes.", "Bleib näher an den Pylonen.",
      "Mantente más cerca de los conos.", "Stai più vicino ai coni."}},
    {"advice/cones/toowide/2.wav",
     {"You're swinging too wide.", "Tu passes trop large.", "Du fährst zu weit außen.", "Te abres demasiado.",
      "Stai allargando troppo."}},
    {"easy/task1/intask/0.wav",
     {"Drive over each line.", "Passe sur chaque ligne.", "Fahr über jede Linie.", "Pasa por encima de cada línea.",
      "Passa sopra ogni linea."}},
    {"easy/task1/intask/1.wav",
     {"And now stop between the cones.", "Et maintenant, stop entre les cônes.",
      "Und jetzt zwischen den Pylonen anhalten.", "Y ahora, detente entre los conos.", "E adesso fermati tra i coni."}},
};

// The briefs are the last set to be spoken, so a change of wording here leaves the sound of the
// other sets as it was. A change in a set before it can alter the sound of these lines, even
// though their own text stays the same, because the synthesizer reaches them in another state.
constexpr SpokenWords kBriefWords[kLessonBriefs] = {
    {"Drive over the lines, then stop between the cones.", "Passe sur les lignes, puis arrête-toi entre les cônes.",
     "Fahr über die Linien und halte dann zwischen den Pylonen.",
     "Pasa por las líneas y luego detente entre los conos.", "Passa sulle linee, poi fermati tra i coni."},
    {"Drive four loops round the cones, then out through the finish gate.",
     "Fais quatre tours autour des cônes, puis sors par la porte d'arrivée.",
     "Fahr vier Runden um die Pylonen und dann durchs Zieltor hinaus.",
     "Da cuatro vueltas a los conos y sal por la puerta de meta.",
     "Fai quattro giri intorno ai coni, poi esci dalla porta d'arrivo."},
    {"Follow the road over every line, fast and clean.", "Suis la route sur chaque ligne, vite et proprement.",
     "Folge der Straße über jede Linie, schnell und sauber.", "Sigue la carretera por cada línea, rápido y limpio.",
     "Segui la strada su ogni linea, veloce e pulito."},
    {"Follow the road over every line, and set up the car to suit.",
     "Suis la route sur chaque ligne, et règle la voiture en conséquence.",
     "Folge der Straße über jede Linie und stimm das Auto darauf ab.",
     "Sigue la carretera por cada línea y ajusta el coche a tu gusto.",
     "Segui la strada su ogni linea e regola la macchina di conseguenza."},
};

// What Speak needs to know of a set. It is passed by value and owns no words: the span points into
// a table that has to outlive it, which is why the tables are constants of the file or, for the
// school, a static vector.
struct SetWords {
    // Picks the speed and pitch in Synthesize: 185 words a minute at the voice's own pitch for the
    // co-driver, 160 at a lower pitch for the instructor.
    Speaker speaker;
    // A row's place in this span is the line number that SpokenLine takes for the set.
    std::span<const SpokenWords> lines;
};

// The school's words, in its lines' order.
const std::vector<SpokenWords>& SchoolWords()
{
    // The rows of kSchoolLines hold a file name beside the words, so a span of words can't lie
    // over them and the words are copied out into a vector of their own. It is static because
    // WordsOf returns a span into it: a vector made anew for each call would be gone before Speak
    // read it. It is filled on the first call and not changed afterwards.
    static const std::vector<SpokenWords> words = [] {
        std::vector<SpokenWords> all;
        for (const SchoolLine& line : kSchoolLines)
            all.push_back(line.words);
        return all;
    }();
    return words;
}

// Ties a set to its table and its voice. Three sets share the co-driver's voice and two the
// instructor's. Each span takes its length from the table itself, so a row added to the school's
// table is spoken without a change here.
SetWords WordsOf(SpeechSet set)
{
    switch (set) {
    case SpeechSet::CoDriver:
        return {Speaker::CoDriver, kCoDriverWords};
    case SpeechSet::Countdown:
        // The stage's count-down is in the co-driver's voice. The school counts with rows of its
        // own table, "intro2/go.wav" to "intro2/three.wav", so that the instructor says them; the
        // two counts share no sound.
        return {Speaker::CoDriver, kCountdownWords};
    case SpeechSet::Remarks:
        return {Speaker::CoDriver, kRemarkWords};
    case SpeechSet::School:
        return {Speaker::Instructor, SchoolWords()};
    // The briefs come here, as does a value without a case of its own, so that the function
    // returns on every path. A set added to the enumeration needs a case above, or it would speak
    // the briefs' words under its own number.
    default:
        return {Speaker::Instructor, kBriefWords};
    }
}

// The sets are numbered from 0 and the briefs have the highest number. This sizes the store, which
// SpokenLine indexes by the set's number, so a set added behind the briefs has to take their place
// in this line; otherwise its index would lie past the end of the array.
constexpr int kSets = static_cast<int>(SpeechSet::Briefs) + 1;

// Every set spoken so far, each by language and line.
struct SpokenSets {
    // Held by SpokenLine for the whole of a call, synthesis included. The lock inside Synthesize
    // covers one line at a time and so can't keep the order: without this one, two threads could
    // speak the same set twice or mix the lines of two sets.
    std::mutex guard;
    // How many sets have been tried, which is also the number of the next one. At 2, sets 0 and 1
    // are done and set 2 is next.
    int spoken = 0;
    // Set by the first line that can't be spoken and never cleared. Another try would speak the
    // failed set from its first line again, behind the lines it had already stored, and with the
    // synthesizer in a different state.
    bool failed = false;
    // Indexed by set, language and line: lines[1][2][0] is the first German line of set 1. The
    // frames are kept as Synthesize returns them, 22050 a second with the silence trimmed, so that
    // one stored line can serve both the plain and the helium pitch. A language's list grows only
    // while Speak is working on its set.
    std::array<std::array<std::vector<std::vector<std::int16_t>>, kLanguageCount>, kSets> lines;
};

// The one store of the program, made on the first call and kept until exit. There can be only one
// because the synthesizer behind it is also set up just once: a second store would have to speak
// the sets again, and they would come out differently.
SpokenSets& Spoken()
{
    static SpokenSets spoken;
    return spoken;
}

// Speaks a whole set into the store and returns false at the first line that gives no sound. The
// caller holds the guard and calls this once for each set, in rising order. The lines are
// appended, so a second call for the same set would double its lists.
bool Speak(SpokenSets& sets, int set)
{
    const SetWords words = WordsOf(static_cast<SpeechSet>(set));
    // All lines of one language come before the first of the next: for the count-down "Go!" to
    // "Five" in English, then "Partez !" to "Cinq" in French. Exchanging the two loops would fill
    // the same places in the store, but with the lines spoken in another order and so with other
    // sounds.
    for (int language = 0; language < kLanguageCount; ++language) {
        for (const SpokenWords& line : words.lines) {
            std::optional<std::vector<std::int16_t>> sound = Synthesize(words.speaker, language, line[language]);
            // Synthesize gives nothing rather than an empty sound, whether the synthesizer didn't
            // start, the language has no voice data or the text made no audible sound. A stored
            // line therefore has at least one frame.
            if (!sound) {
                // Printed at most once in a program, because the failure also ends the speaking of
                // all later sets.
                std::fprintf(stderr, "mkdata: the speech synthesizer can't say \"%s\" (is espeak-ng-data installed?)\n",
                             line[language]);
                // The set stays half filled: its earlier lines are in the store, but SpokenLine
                // gives out none of them once it has noted the failure. Skipping the line and
                // going on isn't possible either, since each later line would move down one place
                // and answer to the wrong number.
                return false;
            }
            // The line's place in the list is its row in the table, as one sound is added for each
            // row, in order. The frames are moved, not copied, and the optional isn't used again.
            sets.lines[set][language].push_back(std::move(*sound));
        }
    }
    return true;
}

}  // namespace

// Gives the table itself, so that a caller can walk the file names and words together. A row's
// position in the span is the line number to pass with SpeechSet::School to the functions below.
// The span stays valid throughout the program and asking for it speaks nothing.
std::span<const SchoolLine> SchoolLines()
{
    return kSchoolLines;
}

// Takes the line from the store, shapes it for the game at the pitch asked and writes it as a
// sample file. The result is false when the line doesn't exist or can't be spoken, in which case
// no file is begun, and also when the writing fails. The first call can take long, since it may
// have to speak several whole sets before this line is ready.
bool WriteSpokenSample(const std::filesystem::path& path, SpeechSet set, int line, int language, Pitch pitch)
{
    // The pointer is used here after SpokenLine has let go of the lock. That works because a set's
    // lines don't change once the set is complete.
    const std::vector<std::int16_t>* spoken = SpokenLine(set, line, language);
    // The shaping is done anew for each call and doesn't touch the stored line, so writing a line
    // as plain and then as helium gives the same two files as the other way round. The rate
    // written with the sample is the same for both; the helium one simply has fewer frames.
    return spoken != nullptr && WriteFileInFolders(path, MakeGameSample(kSpeechSampleRate, GameSpeech(*spoken, pitch)));
}

double SpokenSeconds(SpeechSet set, int line, int language)
{
    const std::vector<std::int16_t>* spoken = SpokenLine(set, line, language);
    // The cast makes this a division of doubles. In whole numbers a line of 5512 frames, half a
    // second, would come out as 0.
    return spoken != nullptr ? static_cast<double>(GameSpeech(*spoken, Pitch::Plain).size()) / kSpeechSampleRate : 0;
}

// Finds a line, first speaking whatever has to be spoken before it. The set must be one of the
// enumeration's values, as its number goes straight into the store's index; the line and the
// language are checked and give null when out of range. The frames belong to the store: a caller
// may keep the pointer until the program ends but mustn't free it.
const std::vector<std::int16_t>* SpokenLine(SpeechSet set, int line, int language)
{
    SpokenSets& sets = Spoken();
    // Kept until the return, so a second thread that asks while a set is being spoken waits and
    // then finds it done. It also covers the reading of the counters and lists below.
    const std::lock_guard<std::mutex> lock(sets.guard);
    const int wanted = static_cast<int>(set);
    // Speaks each set up to the wanted one, not just that one, so that a set sounds the same
    // whichever is asked for first. With one set done and set 3 wanted, the loop speaks 1, 2 and 3
    // and stops with the count at 4; a later call for set 1 finds 4 greater than 1 and speaks
    // nothing.
    while (!sets.failed && sets.spoken <= wanted) {
        sets.failed = !Speak(sets, sets.spoken);
        // The count also moves past a set that failed, but that has no effect: the failure flag
        // ends the loop now and keeps it from running in later calls.
        ++sets.spoken;
    }
    // After a failure every set is refused, even those completed before it, so callers get null
    // for all further lines. The language is tested before it is used as an index below. A wrong
    // language is noticed only here, after the sets up to the wanted one have been spoken.
    if (sets.failed || language < 0 || language >= kLanguageCount)
        return nullptr;
    // Bound by reference, because the pointer returned has to lead into the store; a copy would
    // end with this function.
    const std::vector<std::vector<std::int16_t>>& spoken = sets.lines[wanted][language];
    const auto at = static_cast<std::size_t>(line);
    // The test for a negative line comes first because the conversion to an unsigned number turns
    // -1 into a huge value. For a list of six lines, 0 to 5 give a pointer and 6 gives null.
    return line >= 0 && at < spoken.size() ? &spoken[at] : nullptr;
}

}  // namespace mkdata
