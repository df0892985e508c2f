// What the report needs to draw a page's text: the presentation index derived once per page, the content items
// in report order, the list markers, the find text and the assembly of a block's inline runs into display runs.
// Pure computations over a snapshot and its optional parsed document: no state, no failure.
#pragma once

#include "Quiverleaf/Model/Presentation/FindText.h"
#include "Quiverleaf/Model/Presentation/InlineText.h"
#include "Quiverleaf/Model/Presentation/ListNumbering.h"
#include "Quiverleaf/Model/Presentation/ReaderContentItems.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentationIndex.h"
