// The symbols the interface draws, by meaning; the views map each to an icon of the desktop's theme.
#pragma once

namespace quiverleaf {

enum class Symbol {
    photo,
    photoFailed,
    globe,
    link,
    message,
    magnifyingGlass,
    verticalEllipsis,
    download,
    markup,
    checkmark,
    checkmarkCircle,
    copy,
    openExternally,
    attention,
    information,
    intentional,
    warningTriangle,
    reveal,
};

// Every symbol, for what goes through them all.
inline constexpr Symbol kAllSymbols[] = {
    Symbol::photo, Symbol::photoFailed, Symbol::globe, Symbol::link, Symbol::message, Symbol::magnifyingGlass,
    Symbol::verticalEllipsis, Symbol::download, Symbol::markup, Symbol::checkmark, Symbol::checkmarkCircle,
    Symbol::copy, Symbol::openExternally, Symbol::attention, Symbol::information, Symbol::intentional,
    Symbol::warningTriangle, Symbol::reveal,
};

}  // namespace quiverleaf
