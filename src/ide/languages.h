// The interface languages: the captions of the main window's menu items
// (menu bar and listing popup) in Turkish, English, German and Spanish, the
// Turkish texts of the animation preview window, and the Turkish report
// tables that the error report window uses in Turkish.
//
// Texts are UTF-8. Every caption list holds one caption per row, in the row
// order below, which is also the order in which they are applied.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "core/reports.h"

namespace talvoc::ide {

inline constexpr size_t kLanguageRowCount = 155;

// The language names as the settings hold them (compared exactly).
inline constexpr std::string_view kLanguageTurkish = "Türkçe";
inline constexpr std::string_view kLanguageEnglish = "English";
inline constexpr std::string_view kLanguageGerman = "Deutsch";
inline constexpr std::string_view kLanguageSpanish = "Spanish";

// Component names of the menu items the lists caption, in order.
extern const std::array<std::string_view, kLanguageRowCount> LanguageRowNames;

// One language's captions, row for row; empty for a name that is not
// exactly one of the four (letter case counts).
std::span<const std::string_view> LanguageCaptions(std::string_view language);

// One caption change: a component and its new text.
struct CaptionChange {
  std::string_view Name;
  std::string_view Caption;
};

// What applying a language does, in order: nothing for an unknown name;
// otherwise (Turkish only) the animation preview's texts, then the main
// window's caption is set to the version text and the 155 menu captions.
struct LanguagePlan {
  bool Known = false;
  std::span<const CaptionChange> AnimPreviewTexts;  // empty unless Türkçe
  std::array<CaptionChange, kLanguageRowCount> MenuCaptions{};
};
LanguagePlan PlanLanguage(std::string_view language);

// The animation preview window's Turkish texts; the empty name is the
// window's own caption.
extern const std::array<CaptionChange, 9> TurkishAnimPreviewTexts;

// The Spectrum reports in Turkish, indexed like SpectrumErrors and
// ReportDescriptions (same ROM message addresses).
extern const std::array<TSpectrumError, kSpectrumReportCount> TurkishErrors;
extern const std::array<TReportDescription, kSpectrumReportCount> TurkishReportDescriptions;

}  // namespace talvoc::ide
