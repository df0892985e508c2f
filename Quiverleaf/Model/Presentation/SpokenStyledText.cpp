/*
 * Sorts a styled text's spans by their flags: unflagged ones make up the spoken words, annotations
 * make up the link notes, and the notes are folded into one description. The order of the spans
 * matters, since it decides which annotations belong to the same note.
 */
#include "Quiverleaf/Model/Presentation/SpokenStyledText.h"

#include "Quiverleaf/Model/Foundation/SpokenText.h"

namespace quiverleaf {

namespace {

std::string trimmed(std::string text) {
    const auto isSpace = [](char character) { return character == ' ' || character == '\n'; };
    while (!text.empty() && isSpace(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    return text.substr(start);
}

}  // namespace

std::string spokenWords(const StyledText& text) {
    std::string spoken;
    for (const auto& span : text.spans) {
        if (span.style.markup || span.style.annotation) continue;
        spoken += text.spanText(span);
    }
    return trimmed(std::move(spoken));
}

std::vector<std::string> spokenLinkNotes(const StyledText& text) {
    std::vector<std::string> notes;
    // A link's address and its kind are spans side by side: one note.
    bool within = false;
    for (const auto& span : text.spans) {
        if (!span.style.annotation) {
            // A markup span leaves an open note open but cannot open one, while a span of plain
            // words closes it. Address, bracket, kind therefore give one note; address, word,
            // address give two.
            within = within && span.style.markup;
            continue;
        }
        if (!within) notes.emplace_back();
        notes.back() += text.spanText(span);
        within = true;
    }
    for (auto& note : notes) note = trimmed(std::move(note));
    return notes;
}

std::string spokenLinkDescription(const StyledText& text) {
    std::string description;
    for (const auto& note : spokenLinkNotes(text)) description = spokenSentences(description, note);
    return description;
}

}  // namespace quiverleaf
