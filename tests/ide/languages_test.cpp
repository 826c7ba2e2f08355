/*
 * Checks the interface texts for four languages and the Turkish versions of the Spectrum report
 * tables. LanguageCaptions returns a list whose positions follow LanguageRowNames, so a caption is
 * found by looking up its row name first. PlanLanguage pairs those names with their captions and,
 * for Turkish, adds preview texts. The report tables are matched by index too, so a row out of
 * place would give a report another one's text.
 */
#include "ide/languages.h"

#include <gtest/gtest.h>

#include <set>

namespace talvoc::ide {
namespace {

TEST(Languages, EveryListHasOneCaptionPerRowAndTheGivenTexts) {
  // A set drops duplicates, so its size falls below the row count if a name repeats; the lookup
  // below would find only the first of the two.
  std::set<std::string_view> names(LanguageRowNames.begin(), LanguageRowNames.end());
  EXPECT_EQ(names.size(), kLanguageRowCount) << "row names repeat";
  const auto row = [](std::string_view name) {
    for (size_t i = 0; i < kLanguageRowCount; ++i)
      if (LanguageRowNames[i] == name) return i;
    // A name missing from the table is recorded as a failure without ending the test, and index 0
    // keeps the lookups that follow in range.
    ADD_FAILURE() << name;
    return size_t{0};
  };
  struct Given {
    std::string_view Name, Turkish, English, German, Spanish;
  };
  const Given given[] = {
      {"File1", "&Dosya", "&File", "&Datei", "&Archivo"},
      {"New1", "Yeni", "New", "&Neu", "Nuevo"},
      {"Load1", "Yükle...", "Open...", "LOAD \"\"", "LOAD \"\""},
      {"ReLOAD1", "Son Yüklenenler", "Recent Files", "Re-LOAD", "Re-LOAD"},
      {"Exit1", "Çık", "Exit", "&Beenden", "Salir"},
      {"Marker01", "Marker 0", "Marker 0", "Marker 0", "Marcador 0"},
      {"ForceBREAK1", "Programı zorla durdur", "Force BREAK", "BREAK erzwingen", "Forzar BREAK"},
      {"TalvoOptions1", "TalvoC Seçenekleri...", "TalvoC Options...", "Einstellungen...",
       "Opciones Talvo..."},
      {"MemoryEditor1", "Bellek Düzenleyici", "Memory Editor...", "Memory Editor",
       "Editor Memoria"},
      {"Splitat32chars1", "32 Karakterden kes", "Split at 32 chars", "Umbruch nach 32 Zeichen",
       "Recortar a los 32 carácteres"},
      {"Item81", "Item8", "Item8", "Item8", "Item8"},
      {"N100320x2401", "100% (320x240)", "100% (320x240)", "100% (320x240)", "100% (320x240)"},
      {"Token1", "Token", "Token", "Token", "Token"},
  };
  for (const Given& g : given) {
    const size_t i = row(g.Name);
    EXPECT_EQ(LanguageCaptions("Türkçe")[i], g.Turkish);
    EXPECT_EQ(LanguageCaptions("English")[i], g.English);
    EXPECT_EQ(LanguageCaptions("Deutsch")[i], g.German);
    EXPECT_EQ(LanguageCaptions("Spanish")[i], g.Spanish);
  }
  for (std::string_view language : {"Türkçe", "English", "Deutsch", "Spanish"}) {
    const auto captions = LanguageCaptions(language);
    // Stops here on a short list, because the loop below indexes captions by row.
    ASSERT_EQ(captions.size(), kLanguageRowCount);
    for (size_t i = 0; i < kLanguageRowCount; ++i) {
      EXPECT_FALSE(captions[i].empty()) << language << " " << LanguageRowNames[i];
      // Separators are separators in every language, and nothing else is.
      const bool separator = LanguageRowNames[i][0] == 'N' && isdigit(LanguageRowNames[i][1]) &&
                             LanguageRowNames[i] != "N100320x2401" &&
                             LanguageRowNames[i] != "N200640x4801";
      EXPECT_EQ(captions[i] == "-", separator) << language << " " << LanguageRowNames[i];
    }
  }
}

TEST(Languages, OnlyTheFourExactNamesAreKnown) {
  // Matching is exact: a change of case, a trailing space or the English name "Turkish" for Türkçe
  // makes a name unknown.
  for (std::string_view unknown : {"english", "", "ENGLISH", "Turkish", "Deutsch "}) {
    EXPECT_TRUE(LanguageCaptions(unknown).empty()) << unknown;
    EXPECT_FALSE(PlanLanguage(unknown).Known);
  }
  const LanguagePlan turkish = PlanLanguage("Türkçe");
  ASSERT_TRUE(turkish.Known);
  ASSERT_EQ(turkish.AnimPreviewTexts.size(), 9u);
  EXPECT_EQ(turkish.AnimPreviewTexts[0].Caption, "Canlandırma Ön İzlemesi");
  EXPECT_EQ(turkish.MenuCaptions[0].Name, "File1");
  EXPECT_EQ(turkish.MenuCaptions[0].Caption, "&Dosya");
  // Empty preview texts do not mean an unknown language: Deutsch has captions in the test above.
  EXPECT_TRUE(PlanLanguage("Deutsch").AnimPreviewTexts.empty());
}

TEST(Languages, TurkishReportsMatchTheEnglishTables) {
  EXPECT_EQ(TurkishErrors[0].Title, "0 BAŞARILI");
  EXPECT_EQ(TurkishErrors[43].Title, "? Bilinmeyen hata");
  EXPECT_EQ(TurkishReportDescriptions[0].Description,
            "Program başarıyla tamamlandı ya da var olan en büyük sayılı satırdan daha büyük "
            "bir satıra zıplandı.");
  EXPECT_EQ(TurkishReportDescriptions[8].Situation, "Herhangi bir ifade ya da komut.");
  for (int i = 0; i < kSpectrumReportCount; ++i) {
    // Row i must be the same report in both tables; comparing addresses catches rows that were
    // swapped.
    EXPECT_EQ(TurkishErrors[i].RomAddress, SpectrumErrors[i].RomAddress) << i;
    // Same report code in both tables, titles start with it.
    EXPECT_EQ(TurkishErrors[i].Title[0], SpectrumErrors[i].Title[0]) << i;
    EXPECT_EQ(TurkishReportDescriptions[i].Code, ReportDescriptions[i].Code) << i;
    EXPECT_FALSE(TurkishReportDescriptions[i].Description.empty()) << i;
    EXPECT_FALSE(TurkishReportDescriptions[i].Situation.empty()) << i;
  }
}

}  // namespace
}  // namespace talvoc::ide
