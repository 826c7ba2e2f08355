/*
 * Holds the interface texts as constant tables and hands them out by language name. The menu texts
 * are written once, row by row with the four translations side by side, and are then turned into
 * one list of component names and one caption list per language, all sharing the row index.
 * PlanLanguage looks up a caption list and pairs it with the names, adding the preview window's
 * texts for Turkish; it changes no window itself. The Turkish report tables stand apart from this
 * path and follow the core report tables by index.
 */
#include "ide/languages.h"

namespace talvoc::ide {
namespace {

// One menu item in the four languages. The rows below fill the fields by position, and since all
// five are plain text views, swapping two cells still compiles and puts a caption under the wrong
// language. A row with one cell too few compiles as well: its Spanish field is then an empty view,
// which the row count check after the table does not notice.
struct LanguageRow {
  // Tells apart rows whose captions are equal: Cut1 and Cut2 both read "Cut" in English, and
  // "Marker 0" belongs to Marker01 as well as to Marker02. A caption is therefore no key to a row.
  std::string_view Name;
  std::string_view Turkish, English, German, Spanish;
};

// Separator rows such as N5 carry this in all four cells, so they pass through the caption lists
// like any other row and the row index stays the same for names and captions.
constexpr std::string_view kSep = "-";

// One row per menu item, in the order the captions are applied. Separators,
// the recent-file placeholders, the two zoom sizes and the Token item read
// the same in every language.
constexpr LanguageRow kRows[] = {
    {"File1", "&Dosya", "&File", "&Datei", "&Archivo"},
    {"New1", "Yeni", "New", "&Neu", "Nuevo"},
    {"N5", kSep, kSep, kSep, kSep},
    {"Load1", "Yükle...", "Open...", "LOAD \"\"", "LOAD \"\""},
    {"ReLOAD1", "Son Yüklenenler", "Recent Files", "Re-LOAD", "Re-LOAD"},
    {"PreviousSession1", "Önceki Oturumu Aç", "Previous Session", "Vorherige Session",
     "Sesión anterior"},
    {"N12", kSep, kSep, kSep, kSep},
    {"Item11", "Item1", "Item1", "Item1", "Item1"},
    {"Item21", "Item2", "Item2", "Item2", "Item2"},
    {"Item31", "Item3", "Item3", "Item3", "Item3"},
    {"Item41", "Item4", "Item4", "Item4", "Item4"},
    {"Item51", "Item5", "Item5", "Item5", "Item5"},
    {"Item61", "Item6", "Item6", "Item6", "Item6"},
    {"Item71", "Item7", "Item7", "Item7", "Item7"},
    {"Item81", "Item8", "Item8", "Item8", "Item8"},
    {"ImportBASIC1", "İkili Dosya Al...", "Import Binary...", "Binärdatei importieren...",
     "Importar binario..."},
    {"ImportfromTapeImage1", "Teyp Görüntüsü Ekle...", "Attach Tape Image...",
     "Tape-Image anhängen...", "Adjuntar imagen de cinta..."},
    {"N1", kSep, kSep, kSep, kSep},
    {"Save1", "Kaydet", "Save", "Speichern", "Guardar"},
    {"SaveBASICas1", "Farklı Kaydet...", "Save As...", "Speichern unter...", "Guardar como..."},
    {"N2", kSep, kSep, kSep, kSep},
    {"Print1", "Yazdır...", "Print...", "Drucken...", "Imprimir..."},
    {"N9", kSep, kSep, kSep, kSep},
    {"Exit1", "Çık", "Exit", "&Beenden", "Salir"},
    {"Edit1", "Düzen", "Edit", "Edit", "Edición"},
    {"Undo1", "Geri Al", "Undo", "Rückgängig", "Deshacer"},
    {"Redo1", "Yinele", "Redo", "Wiederherstellen", "Rehacer"},
    {"N6", kSep, kSep, kSep, kSep},
    {"Cut1", "Kes", "Cut", "Ausschneiden", "Cortar"},
    {"Copy1", "Kopyala", "Copy", "Kopieren", "Copiar"},
    {"Paste1", "Yapıştır", "Paste", "Einfügen", "Pegar"},
    {"Delete1", "Sil", "Delete", "Löschen", "Borrar"},
    {"N14", kSep, kSep, kSep, kSep},
    {"CopyListing1", "Listeyi Kopyala", "Copy Listing", "Listing kopieren", "Copiar listado"},
    {"View1", "&Görünüm", "&View", "&Ansicht", "&Ver"},
    {"ToolBar1", "Araç Çubuğu", "Tool Bar", "Werkzeugleiste", "Barra de herramientas"},
    {"StatusBar2", "Durum Çubuğu", "Status Bar", "Statusleiste", "Barra de estado"},
    {"SyntaxHelper1", "Sözdizim Yardımcısı", "Syntax Helper", "Syntax-Hilfe", "Ayuda sintaxis"},
    {"CharacterRuler1", "Karakter Cetveli", "Character Ruler", "Zeichenlineal",
     "Regla de caracteres"},
    {"N15", kSep, kSep, kSep, kSep},
    {"ProgramInformation1", "Program Bilgisi", "Program Information", "Programminformation",
     "Información del programa"},
    {"ZXPrinterOutput1", "ZX Yazıcı Çıktısı", "ZX Printer Output", "ZX-Printer-Ausgabe",
     "Salida de la ZX Printer"},
    {"CommandHistory1", "Komut Geçmişi", "Command History", "Befehlsverlauf",
     "Historial de comandos"},
    {"LastError1", "Son Hata", "Last Error", "Letzter Fehler", "Último error"},
    {"DebugWindows1", "Hata Ayıklama Pencereleri", "Debug Windows", "Debug-Fenster",
     "Ventanas de depuración"},
    {"Variables1", "Değişkenler", "Variables", "Variablen", "Variables"},
    {"SystemVariables1", "Sistem Değişkenleri", "System Variables", "Systemvariablen",
     "Variables del sistema"},
    {"Breakpoints1", "Kesme Noktaları", "Breakpoints", "Haltepunkte", "Puntos de ruptura"},
    {"Watches1", "İzlenenler", "Watches", "Überwachungen", "Inspecciones"},
    {"GOSUBStack1", "GO SUB Yığını", "GO SUB Stack", "GO SUB Stack", "Pila de GO SUB"},
    {"MemoryMap1", "Bellek Haritası", "Memory Map", "Speicherkarte", "Mapa de memoria"},
    {"MemoryViewer1", "Bellek Görüntüleyici", "Memory Viewer", "Speicheranzeige",
     "Visor de memoria"},
    {"LogWindow1", "Günlük Penceresi", "Log Window", "Protokollfenster", "Ventana de registro"},
    {"ProfileResults1", "Profil Sonuçları", "Profile Results", "Profile Results",
     "Resultados del perfil"},
    {"CPUWindow1", "İşlemci Penceresi", "CPU Window", "CPU-Fenster", "Ventana de la CPU"},
    {"WindowSize1", "Görüntü Penceresi", "Display Window", "Anzeigefenster",
     "Ventana de pantalla"},
    {"DisplayWindow1", "Görünür", "Visible", "Sichtbar", "Visible"},
    {"N100320x2401", "100% (320x240)", "100% (320x240)", "100% (320x240)", "100% (320x240)"},
    {"N200640x4801", "200% (640x480)", "200% (640x480)", "200% (640x480)", "200% (640x480)"},
    {"Custom1", "Özel ()", "Custom ()", "Benutzerdefiniert ()", "Personalizado ()"},
    {"N13", kSep, kSep, kSep, kSep},
    {"Force11Aspect1", "1:1 En-Boy Oranını Zorla", "Force 1:1 Aspect",
     "1:1-Seitenverhältnis erzwingen", "Forzar aspecto 1:1"},
    {"ExpressionEvaluator1", "İfade Değerlendirici", "Expression Evaluator",
     "Ausdrucksauswertung", "Evaluador de expresiones"},
    {"Search1", "Ara", "Search", "Suchen", "Buscar"},
    {"Find1", "Bul...", "Find...", "Suchen...", "Buscar..."},
    {"Replace1", "Değiştir...", "Replace...", "Ersetzen...", "Reemplazar..."},
    {"FindNext1", "Sonrakini Bul", "Find Next", "Weitersuchen", "Buscar siguiente"},
    {"ReplaceNext1", "Sonrakini Değiştir", "Replace Next", "Nächstes ersetzen",
     "Reemplazar siguiente"},
    {"N10", kSep, kSep, kSep, kSep},
    {"SourceMarkers1", "Kaynak İşaretleri", "Source Markers", "Quelltextmarken",
     "Marcadores de código"},
    {"SetMarker1", "İşaret Koy", "Set Marker", "Marke setzen", "Poner marcador"},
    {"Marker01", "Marker 0", "Marker 0", "Marker 0", "Marcador 0"},
    {"Marker11", "Marker 1", "Marker 1", "Marker 1", "Marcador 1"},
    {"Marker21", "Marker 2", "Marker 2", "Marker 2", "Marcador 2"},
    {"Marker31", "Marker 3", "Marker 3", "Marker 3", "Marcador 3"},
    {"Marker41", "Marker 4", "Marker 4", "Marker 4", "Marcador 4"},
    {"Marker51", "Marker 5", "Marker 5", "Marker 5", "Marcador 5"},
    {"Marker61", "Marker 6", "Marker 6", "Marker 6", "Marcador 6"},
    {"Marker71", "Marker 7", "Marker 7", "Marker 7", "Marcador 7"},
    {"Marker81", "Marker 8", "Marker 8", "Marker 8", "Marcador 8"},
    {"Marker91", "Marker 9", "Marker 9", "Marker 9", "Marcador 9"},
    {"GetMarker1", "İşarete Git", "Get Marker", "Get Marker", "Ir a marcador"},
    {"Marker02", "Marker 0", "Marker 0", "Marker 0", "Marcador 0"},
    {"Marker12", "Marker 1", "Marker 1", "Marker 1", "Marcador 1"},
    {"Marker22", "Marker 2", "Marker 2", "Marker 2", "Marcador 2"},
    {"Marker32", "Marker 3", "Marker 3", "Marker 3", "Marcador 3"},
    {"Marker42", "Marker 4", "Marker 4", "Marker 4", "Marcador 4"},
    {"Marker52", "Marker 5", "Marker 5", "Marker 5", "Marcador 5"},
    {"Marker62", "Marker 6", "Marker 6", "Marker 6", "Marcador 6"},
    {"Marker72", "Marker 7", "Marker 7", "Marker 7", "Marcador 7"},
    {"Marker82", "Marker 8", "Marker 8", "Marker 8", "Marcador 8"},
    {"Marker92", "Marker 9", "Marker 9", "Marker 9", "Marcador 9"},
    {"N18", kSep, kSep, kSep, kSep},
    {"Clearall1", "Tümünü Temizle", "Clear all", "Alle löschen", "Borrar todos"},
    {"GotoLineNumber1", "Satır Numarasına Git...", "Go to Line Number...",
     "Gehe zu Zeilennummer...", "Ir al número de línea..."},
    {"GotoError1", "Hataya Git", "Go to Error", "Gehe zu Fehler", "Ir al error"},
    {"Run1", "Başlat", "Run", "Run", "Ejecutar"},
    {"Run2", "Çalıştır", "Run", "Run", "Ejecutar"},
    {"Continue1", "Devam Et", "Continue", "Fortsetzen", "Continuar"},
    {"GOTO1", "İmlece Git", "Go to Cursor", "Gehe zum Cursor", "Ir al cursor"},
    {"EnableProfiling1", "Profillemeyi Etkinleştir", "Enable Profiling", "Profiling aktivieren",
     "Activar perfiles"},
    {"N11", kSep, kSep, kSep, kSep},
    {"ForceBREAK1", "Programı zorla durdur", "Force BREAK", "BREAK erzwingen", "Forzar BREAK"},
    {"N7", kSep, kSep, kSep, kSep},
    {"TraceExecution1", "Çalışmayı İzle", "Trace Execution", "Trace Execution",
     "Seguir la ejecución"},
    {"SingleStepStatement1", "Tek Adım Komut", "Single Step Statement",
     "Einzelschritt (Anweisung)", "Paso a paso (sentencia)"},
    {"StepToNext1", "Komutun Üzerinden Geç", "Step Over Statement", "Step Over Statement",
     "Saltar sentencia"},
    {"RunTo1", "İmlece Kadar Çalıştır", "Run To Cursor", "Bis zum Cursor ausführen",
     "Ejecutar hasta el cursor"},
    {"N8", kSep, kSep, kSep, kSep},
    {"oggleBreakpoint1", "Kesme Noktası Aç/Kapat", "Toggle Breakpoint", "Haltepunkt umschalten",
     "Alternar punto de ruptura"},
    {"AddBreakpoint1", "Kesme Noktası Ekle...", "Add Breakpoint...", "Haltepunkt hinzufügen...",
     "Añadir punto de ruptura..."},
    {"AddWatch1", "İzleme Ekle...", "Add Watch...", "Überwachung hinzufügen...",
     "Añadir inspección..."},
    {"N19", kSep, kSep, kSep, kSep},
    {"FullSpeed1", "Tam Hız Emülasyon", "Full Speed Emulation", "maximale Geschwindigkeit",
     "Emulación a Toda Velocidad"},
    {"Tools1", "Araçlar", "Tools", "Werkzeuge", "Herramientas"},
    {"TalvoOptions1", "TalvoC Seçenekleri...", "TalvoC Options...", "Einstellungen...",
     "Opciones Talvo..."},
    {"N4", kSep, kSep, kSep, kSep},
    {"TokenTable1", "Token Tablosu...", "Token Table...", "Token-Tabelle...", "Tabla de tokens..."},
    {"BEEPComposer1", "BEEP Bestecisi...", "BEEP Composer...", "BEEP Composer...",
     "Compositor BEEP..."},
    {"Memorygrabber1", "Bellek Yakalayıcı...", "Memory grabber...", "Memory grabber...",
     "Capturador de memoria..."},
    {"UDGEditor1", "Grafik Editörü...", "UDG Character Editor...", "Graphik/Sprite-Editor...",
     "Editor Gráfico..."},
    {"ScreenPaintbox1", "Resim Editörü...", "Image Editor...", "Bildeditor...",
     "Editor de imágenes..."},
    {"Renumber1", "Yeniden Numarala...", "Renumber...", "Neu nummerieren...", "Renumerar..."},
    {"TapeCreator1", "Teyp Kasedi Düzenleyici...", "Tape Editor...", "Tape Creator...",
     "Creador de Cintas..."},
    {"Compiler1", "Derleyici", "Compiler", "Compiler", "Compilador"},
    {"Assembler1", "Çevirici", "Assembler", "Assembler", "Ensamblador"},
    {"MemoryEditor1", "Bellek Düzenleyici", "Memory Editor...", "Memory Editor",
     "Editor Memoria"},
    {"Help1", "Yardım", "Help", "Hilfe", "Ayuda"},
    {"Contents1", "İçindekiler...", "Contents...", "Inhalt...", "Contenido..."},
    {"CommandHelp1", "Komut Yardımı", "Command Help", "Befehlshilfe", "Ayuda de comandos"},
    {"SinclairBASICManual1", "Sinclair BASIC Kılavuzu", "Sinclair BASIC Manual",
     "Sinclair-BASIC-Handbuch", "Manual de Sinclair BASIC"},
    {"ErrorHelp1", "Hata Yardımı...", "Error Help...", "Fehlerhilfe...", "Ayuda de errores..."},
    {"N3", kSep, kSep, kSep, kSep},
    {"About1", "Hakkında...", "About...", "Über...", "Acerca de..."},
    {"Token1", "Token", "Token", "Token", "Token"},
    {"Help2", "Token Yardımı...", "Token Help...", "Token-Hilfe...", "Ayuda del token..."},
    {"Tokenise1", "Token'a Dönüştür", "Tokenise", "Tokenisieren", "Tokenizar"},
    {"EditVariable1", "Değişkeni Düzenle...", "Edit Variable...", "Variable bearbeiten...",
     "Editar variable..."},
    {"FindLine1", "Satırı Bul", "Find Line", "Zeile finden", "Buscar línea"},
    {"StringOperation1", "Metin İşlemi", "String Operation", "String Operation",
     "Operación de cadena"},
    {"Wordwrapstring1", "Sözcük Kaydır", "Wordwrap", "Zeilenumbruch", "Ajuste de línea"},
    {"Splitat32chars1", "32 Karakterden kes", "Split at 32 chars", "Umbruch nach 32 Zeichen",
     "Recortar a los 32 carácteres"},
    {"Insertspaces1", "Boşluk Ekle", "Insert spaces", "Leerzeichen einfügen", "Insertar espacios"},
    {"Tokeniseall1", "Tümünü Token'a Dönüştür", "Tokenise all", "Alle tokenisieren",
     "Tokenizar todo"},
    {"Detokeniseall1", "Tümünü Metne Dönüştür", "Detokenise all", "Detokenise all",
     "Destokenizar todo"},
    {"N16", kSep, kSep, kSep, kSep},
    {"Cut2", "Kes", "Cut", "Ausschneiden", "Cortar"},
    {"Copy2", "Kopyala", "Copy", "Kopieren", "Copiar"},
    {"Paste2", "Yapıştır", "Paste", "Einfügen", "Pegar"},
    {"N17", kSep, kSep, kSep, kSep},
    {"Debug1", "Hata Ayıkla", "Debug", "Debug", "Depurar"},
    {"ToggleBreakpoint1", "Kesme Noktası Aç/Kapat", "Toggle Breakpoint", "Haltepunkt umschalten",
     "Alternar punto de ruptura"},
    {"RunToCursor1", "Satıra Kadar Çalıştır", "Run To Line", "Bis zur Zeile ausführen",
     "Ejecutar hasta la línea"},
    {"GoToCursor1", "Satıra Git", "Go To Line", "Gehe zu Zeile", "Ir a la línea"},
    {"WatchVariable1", "Değişkeni İzle", "Watch Variable", "Variable überwachen",
     "Inspeccionar variable"},
};
// The table leaves its size to the compiler, so this compares the rows really written with the
// count the header promises. A row added while the constant still says 155 stops the build here;
// without the check, the loops below would run to 155 and drop the last row from every list.
// Change the table and the constant together.
static_assert(std::size(kRows) == kLanguageRowCount);

// Names a language within the table code; callers outside use the language names from the header
// instead. The values never serve as an index, so their order need not follow the fields of
// LanguageRow.
enum Column { kTurkish, kEnglish, kGerman, kSpanish };

// Maps a column to its field by name, which lets one loop in ColumnOf serve all four languages.
// The switch has no default label, so a compiler that checks enum switches can point out a
// language added to Column but not handled here.
constexpr std::string_view CellOf(const LanguageRow& row, Column c) {
  switch (c) {
    case kTurkish: return row.Turkish;
    case kEnglish: return row.English;
    case kGerman: return row.German;
    case kSpanish: return row.Spanish;
  }
  // Reached only with a value that is none of the four enumerators. The function must still return
  // something on that path, and an empty view is the neutral result.
  return {};
}

// Turns the table by a quarter: one language's cells, which lie a whole LanguageRow apart in
// kRows, become a contiguous array in row order. LanguageCaptions needs that, because a span can
// only cover adjacent elements. For example, element 3 comes from row Load1 and is "Open..." in
// the English list and "Yükle..." in the Turkish one.
constexpr std::array<std::string_view, kLanguageRowCount> ColumnOf(Column c) {
  std::array<std::string_view, kLanguageRowCount> out{};
  // Copies the view and not the characters; the text itself stays in the string literals, which
  // live as long as the program.
  for (size_t i = 0; i < kLanguageRowCount; ++i) out[i] = CellOf(kRows[i], c);
  return out;
}

// Walks the rows in the same order as ColumnOf, which is what makes name i belong to caption i:
// index 1 gives New1 here and "Yeni" in the Turkish list. Leaving out or sorting rows in one of
// the two functions would put captions on the wrong menu items, with no error to show for it.
constexpr std::array<std::string_view, kLanguageRowCount> RowNames() {
  std::array<std::string_view, kLanguageRowCount> out{};
  for (size_t i = 0; i < kLanguageRowCount; ++i) out[i] = kRows[i].Name;
  return out;
}

// The four lists are worked out at compile time and have static storage. LanguageCaptions returns
// spans that point into them, so they must stay at namespace scope: a span over an array built
// inside that function would dangle as soon as it returned.
constexpr auto kTurkishCaptions = ColumnOf(kTurkish);
constexpr auto kEnglishCaptions = ColumnOf(kEnglish);
constexpr auto kGermanCaptions = ColumnOf(kGerman);
constexpr auto kSpanishCaptions = ColumnOf(kSpanish);

}  // namespace

// Stands outside the unnamed namespace because the header declares it for other code. Its
// initialiser is a constant expression, so the names are in place before any run-time
// initialisation starts, and static objects elsewhere may read them.
const std::array<std::string_view, kLanguageRowCount> LanguageRowNames = RowNames();

// Chooses the list by comparing the whole name byte for byte, with no folding of case and no
// trimming, so "english" finds nothing. The names are not all in their own language: Spanish is
// stored as "Spanish", and "Español" is unknown. The span owns nothing and stays valid for the
// whole run.
std::span<const std::string_view> LanguageCaptions(std::string_view language) {
  // The name contains letters outside ASCII, so the match also depends on the encoding: the
  // caller's text must be UTF-8 like the constant, or the bytes differ and the language counts as
  // unknown.
  if (language == kLanguageTurkish) return kTurkishCaptions;
  if (language == kLanguageEnglish) return kEnglishCaptions;
  if (language == kLanguageGerman) return kGermanCaptions;
  if (language == kLanguageSpanish) return kSpanishCaptions;
  // An empty span is the sign for an unknown language. It cannot be confused with a real list,
  // since those hold 155 entries, and PlanLanguage relies on it.
  return {};
}

// Gathers what a language change has to set and returns it as data, leaving the setting to the
// caller. MenuCaptions is a fixed array that has 155 entries even when nothing was filled in, so
// its size says nothing about success: check Known before using it. The plan can be copied and
// kept freely, because its views and its span point to constant data and not into the plan itself.
LanguagePlan PlanLanguage(std::string_view language) {
  LanguagePlan plan;
  const auto captions = LanguageCaptions(language);
  // Leaves with Known still false and blank menu entries. The test must come before the loop,
  // which reads captions[i] without a bounds check and would run off an empty span.
  if (captions.empty()) return plan;
  plan.Known = true;
  // For the other three languages the span stays empty, so their plans carry no texts for the
  // preview window. The table is defined further down, but the header has already declared it, and
  // the span refers to it without copying.
  if (language == kLanguageTurkish) plan.AnimPreviewTexts = TurkishAnimPreviewTexts;
  // One count serves both lists: a span that is not empty covers a whole ColumnOf array, so it has
  // exactly as many captions as there are names. With Turkish, entry 0 becomes File1 with
  // "&Dosya".
  for (size_t i = 0; i < kLanguageRowCount; ++i)
    plan.MenuCaptions[i] = {LanguageRowNames[i], captions[i]};
  return plan;
}

// Component names with their new texts, not a list by position: Label21 and Label1 both receive
// "xx kare" and differ by name alone. The size 9 is written here and in the header, and both must
// change with the list. An entry too many does not compile, but one too few does, and leaves a
// last element whose name and caption are both empty.
const std::array<CaptionChange, 9> TurkishAnimPreviewTexts = {{
    {"", "Canlandırma Ön İzlemesi"},
    {"Label22", "Güncelleme Aralığı:"},
    {"Label21", "xx kare"},
    {"Label2", "Büyüklük:"},
    {"Label1", "xx kare"},
    {"Panel1", "Panel1"},
    {"Button1", "Kapat"},
    {"Button2", "Kaydet..."},
    {"CheckBox1", "ileri-geri"},
}};

namespace {

// Each title starts with its report code, which is not translated, followed by the Turkish text.
// The order is 0 to 9, A to R, a to o and then "?", so "A" is at index 10, "R" at 27, "a" at 28
// and "?" at 43. Capital and small letters are different reports: "B" is at 11 and "b" at 29. The
// order matters because MakeTurkishErrors pairs titles with ROM addresses by index.
constexpr std::array<std::string_view, kSpectrumReportCount> kTurkishTitles = {
    "0 BAŞARILI",
    "1 FOR'u olmayan NEXT",
    "2 Değişken bulunamadı",
    "3 Alt öge bulunamadı",
    "4 Yetersiz bellek",
    "5 Ekran alanı dışında",
    "6 Sayı çok büyük",
    "7 GO SUB'u olmayan RETURN",
    "8 Dosya sonu",
    "9 STOP komutu",
    "A Geçersiz argüman",
    "B Tamsayı kapsam dışında",
    "C BASIC'de anlamı yok",
    "D BREAK - CONT son komutu tekrarlar",
    "E DATA bitti",
    "F Geçersiz dosya adı",
    "G Satır için yer yok",
    "H INPUTda STOP kullanıldı",
    "I NEXT olmadan FOR",
    "J Geçersiz G/Ç aygıtı",
    "K Geçersiz Renk",
    "L Program BREAK ile kesildi",
    "M RAMTOP işe yaramıyor",
    "N İfade kayıp",
    "O Geçersiz akış",
    "P DEF FN olmadan FN",
    "Q Parametre hatası",
    "R Dosya yükleme hatası",
    "a MERGE hatası",
    "b Yanlış dosya tipi",
    "c CODE hatası",
    "d Çok fazla parantez",
    "e Dosya zaten mevcut",
    "f Geçersiz isim",
    "g RAMDisk hatası",
    "h Dosya bulunamadı",
    "i Geçersiz aygıt",
    "j Geçersiz baud",
    "k Geçersiz nota adı",
    "l Sayı çok büyük",
    "m Nota aralık dışında",
    "n Aralık dışında",
    "o Çok fazla bağlı nota",
    "? Bilinmeyen hata",
};

// Joins the Turkish titles with the ROM addresses of the core table, so that the addresses are
// written down in one place and not repeated here. The code at the start of a title is not
// compared with anything, so a title moved to another position would silently take over the
// address of a different report.
constexpr std::array<TSpectrumError, kSpectrumReportCount> MakeTurkishErrors() {
  std::array<TSpectrumError, kSpectrumReportCount> out{};
  // Entry 10, for instance, gets the address of SpectrumErrors[10] and the title "A Geçersiz
  // argüman". Both arrays are read with the same index and the same count.
  for (int i = 0; i < kSpectrumReportCount; ++i) out[i] = {SpectrumErrors[i].RomAddress, kTurkishTitles[i]};
  return out;
}

}  // namespace

// Keeps its own copy of the addresses, taken once when the table is initialised, so a lookup in
// Turkish needs this table alone.
const std::array<TSpectrumError, kSpectrumReportCount> TurkishErrors = MakeTurkishErrors();

// Each entry gives the report code, a short title, an explanation and the commands or situations
// in which the report occurs. The code stands in a field of its own, unlike in kTurkishTitles, but
// the order is the same, so an index found in one table fits the other. Long texts are split into
// adjacent literals that the compiler joins without adding anything, which is why each piece but
// the last ends in a space. BASIC keywords and the "scroll?" prompt stay untranslated, as the user
// meets them on the Spectrum screen.
const std::array<TReportDescription, kSpectrumReportCount> TurkishReportDescriptions = {{
    {"0", "Başarılı",
     "Program başarıyla tamamlandı ya da var olan en büyük sayılı satırdan daha büyük bir "
     "satıra zıplandı.",
     "Herhangi"},
    {"1", "FOR'u olmayan NEXT",
     "NEXT, bir FOR döngüsünün kontrol değişkeni olmayan bir değişkeni belirtti; o adda sıradan "
     "bir değişken ise var.",
     "NEXT"},
    {"2", "Değişken bulunamadı",
     "Bir değişken LET, READ, INPUT, FOR ya da LOAD ile değer almadan kullanıldı ya da bir dizi "
     "DIM ile kurulmadan kullanıldı.",
     "Herhangi"},
    {"3", "Alt öge bulunamadı",
     "Bir indis dizinin boyutunun dışında kalıyor ya da indislerin sayısı yanlış.",
     "İndisli değişkenler, alt dizgiler"},
    {"4", "Yetersiz bellek",
     "Komutun ihtiyacı için yeterli boş bellek yok. Satır silmek ya da CLEAR ile RAMTOP'u "
     "düşürmek yer açabilir.",
     "LET, INPUT, FOR, DIM, GO SUB, LOAD, MERGE; bazen bir ifade hesaplanırken"},
    {"5", "Ekran alanı dışında",
     "INPUT ekranın alt bölümünde 23 satırdan fazlasına ihtiyaç duydu ya da PRINT AT 22. "
     "satırı kullandı.",
     "INPUT, PRINT AT"},
    {"6", "Sayı çok büyük", "Bir hesaplama yaklaşık 1.7E38'den büyük bir sayı verdi.",
     "Herhangi bir aritmetik işlem"},
    {"7", "GO SUB'u olmayan RETURN", "GO SUB sayısından bir fazla RETURN işletildi.", "RETURN"},
    {"8", "Bilinmeyen hata",
     "Bir giriş akışında veri kalmadı (dosya sonu). Klavyede veri hiç tükenmez; bu rapor başka "
     "kanallardan ya da makine kodundan gelir.",
     "Herhangi bir ifade ya da komut."},
    {"9", "STOP komutu",
     "Bir STOP komutu işletildi. CONTINUE, ondan sonraki komutla devam eder.", "STOP"},
    {"A", "Geçersiz argüman",
     "Bir fonksiyona işleyemeyeceği bir argüman verildi; örneğin negatif bir sayının karekökü "
     "ya da logaritması.",
     "SQR, LN, ASN, ACS, dizgi argümanlı USR"},
    {"B", "Tamsayı kapsam dışında",
     "Belirli sınırlar içinde bir tamsayı olması gereken bir değer, yuvarlandıktan sonra bu "
     "sınırların dışında kalıyor.",
     "RUN, RANDOMIZE, POKE, DIM, GO TO, GO SUB, LIST, LLIST, PAUSE, PLOT, CHR$, PEEK, sayı "
     "argümanlı USR, dizi indisleri"},
    {"C", "BASIC'de anlamı yok", "VAL ya da VAL$'a verilen metin geçerli bir ifade değil.",
     "VAL, VAL$"},
    {"D", "BREAK - CONT son komutu tekrarlar",
     "Bir çevre birimi işlemi sırasında BREAK'e basıldı ya da \"scroll?\" sorusuna N, SPACE "
     "veya STOP ile cevap verildi. CONTINUE komutu tekrarlar.",
     "LOAD, SAVE, VERIFY, MERGE, LPRINT, LLIST, COPY; \"scroll?\" sorusu"},
    {"E", "DATA bitti", "READ, DATA listesinin sonunu geçti.", "READ"},
    {"F", "Geçersiz dosya adı", "SAVE'e verilen dosya adı boş ya da 10 karakterden uzun.",
     "SAVE"},
    {"G", "Satır için yer yok", "Satırı programa eklemek için yeterli boş bellek yok.",
     "Program satırı girilirken"},
    {"H", "INPUTda STOP kullanıldı",
     "Bir INPUT'a STOP ile cevap verildi. CONTINUE, INPUT komutunu tekrarlar.", "INPUT"},
    {"I", "NEXT olmadan FOR",
     "Başlangıç değeri zaten sınırı geçtiği için bir FOR döngüsü atlanacaktı ve değişkeni için "
     "bir NEXT bulunamadı.",
     "FOR"},
    {"J", "Geçersiz G/Ç aygıtı",
     "Bir akış, kanalının desteklemediği bir yönde kullanıldı; örneğin ekrandan giriş.",
     "INPUT #, PRINT #, OPEN #"},
    {"K", "Geçersiz Renk",
     "Bir renk numarası kapsam dışında: INK ve PAPER 0-9, BORDER 0-7, BRIGHT ve FLASH 0, 1 ya "
     "da 8, INVERSE ve OVER 0 ya da 1 alır.",
     "INK, PAPER, BORDER, FLASH, BRIGHT, INVERSE, OVER, renk kontrol karakterleri"},
    {"L", "Program BREAK ile kesildi",
     "İki komut arasında BREAK'e basıldı. CONTINUE, bildirilen komuttan sonrakiyle devam eder.",
     "Herhangi"},
    {"M", "RAMTOP işe yaramıyor", "RAMTOP için verilen adres çok yüksek ya da çok düşük.",
     "CLEAR, bazen RUN"},
    {"N", "İfade kayıp", "Bir atlama artık var olmayan bir komuta yapıldı.",
     "RETURN, NEXT, CONTINUE"},
    {"O", "Geçersiz akış",
     "Akış numarası 0-15 aralığının dışında ya da akış bu şekilde kullanılamaz.",
     "INPUT #, PRINT #, OPEN #, CLOSE #"},
    {"P", "DEF FN olmadan FN",
     "Kullanıcı tanımlı bir fonksiyon çağrıldı ama onu tanımlayan bir DEF FN komutu yok.", "FN"},
    {"Q", "Parametre hatası",
     "Kullanıcı tanımlı bir fonksiyon yanlış sayıda ya da yanlış tipte argümanla çağrıldı.",
     "FN"},
    {"R", "Dosya yükleme hatası",
     "Bir dosya bulundu ama yüklenemedi ya da doğrulamada uyuşmadı.", "LOAD, VERIFY, MERGE"},
    {"a", "MERGE hatası", "MERGE ! yalnızca RAM diskteki bir program dosyasını birleştirebilir.",
     "MERGE !"},
    {"b", "Yanlış dosya tipi", "RAM diskteki dosya, komutun istediği tipte değil.",
     "LOAD !, VERIFY !, MERGE !"},
    {"c", "CODE hatası", "RAM diskteki CODE dosyası, komutta verilen uzunluktan daha uzun.",
     "LOAD ! CODE, VERIFY ! CODE"},
    {"d", "Çok fazla parantez",
     "Bir PLAY dizgisi tekrar parantezlerini çok derin iç içe kullanıyor.", "PLAY"},
    {"e", "Dosya zaten mevcut",
     "RAM diskte bu adda bir dosya zaten var; önce onu silin ya da başka bir ad seçin.",
     "SAVE !"},
    {"f", "Geçersiz isim", "Dosya adı boş ya da 10 karakterden uzun.",
     "SAVE !, LOAD !, VERIFY !, MERGE !, ERASE !"},
    {"g", "RAMDisk hatası", "RAM diskte dosya için yer kalmadı.", "SAVE !"},
    {"h", "Dosya bulunamadı", "RAM diskte bu adda bir dosya yok.", "LOAD !, MERGE !, ERASE !"},
    {"i", "Geçersiz aygıt", "Belirtilen aygıt makinenin tanıdığı bir aygıt değil.",
     "FORMAT, OPEN #"},
    {"j", "Geçersiz baud", "Seri port için verilen hız geçerli değil.", "FORMAT"},
    {"k", "Geçersiz nota adı",
     "Bir PLAY dizgisi ne nota ne de komut olan bir karakter içeriyor.", "PLAY"},
    {"l", "Sayı çok büyük", "Bir PLAY dizgisindeki bir sayı, komutu için çok büyük.", "PLAY"},
    {"m", "Nota aralık dışında",
     "Bir PLAY dizgisindeki bir nota, ses yongasının çalabileceğinden daha yüksek ya da daha "
     "alçak.",
     "PLAY"},
    {"n", "Aralık dışında",
     "Bir PLAY dizgisindeki bir değer aralığının dışında ya da PLAY'e sekizden fazla dizgi "
     "verildi.",
     "PLAY"},
    {"o", "Çok fazla bağlı nota",
     "Bir PLAY dizgisi, PLAY'in tutabileceğinden fazla notayı birbirine bağlıyor.", "PLAY"},
    {"?", "Bilinmeyen hata",
     "Program, sistemin tanımadığı bir rapor koduyla durdu; bu kod genellikle makine kodu "
     "tarafından verilir.",
     "Genellikle BASIC' USR 8 komutu işletildiğinde oluşur"},
}};

}  // namespace talvoc::ide
