// The Markdown writers that the snapshot exports share: text primitives, inline runs and content blocks, each idea in
// a file of its own.
//
// Character tests are made on extended grapheme clusters, so an ASCII character followed by a combining
// mark is a different character and is left alone; only code-span fences and link destinations count code
// points, as a Markdown reader does. None of these functions keeps state or fails.
#pragma once

#include "QuiverbedCore/Export/MarkdownBlocks.h"
#include "QuiverbedCore/Export/MarkdownCode.h"
#include "QuiverbedCore/Export/MarkdownEscaping.h"
#include "QuiverbedCore/Export/MarkdownEvidence.h"
#include "QuiverbedCore/Export/MarkdownInlineRuns.h"
#include "QuiverbedCore/Export/MarkdownLines.h"
#include "QuiverbedCore/Export/MarkdownLinks.h"
#include "QuiverbedCore/Export/MarkdownListMarkers.h"
