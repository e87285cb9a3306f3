// Article files: the line-decoding table, the loader, the viewer and the attached picture.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dos.h"
#include "platform/pstring.h"

namespace articles {

struct LineNode {
  pc::PString<80> text;
  LineNode* next = nullptr;
};

// Start-up: the decoding table copied into its working place; the filler line made.
void PrepareLineDecodingTable();
void MakeFillerLine();
// The printer channel ("LPT1") that start-up opened; the viewer prints through it. Until
// it is set, printing fails as on an off-line printer.
void SetPrinterChannel(pc::DosHandle handle);

const std::array<std::uint8_t, 256>& LineDecodingTable();
pc::PString<80> DecodeArticleLine(const pc::PString<255>& stored);

void OpenArticle(const pc::PString<255>& file_name, std::uint8_t entry_index, bool printing_allowed,
                 bool picture_attached);
void LoadAttachedPicture(const pc::PString<20>& target);

// ---- the pieces of an open article, for the tool and the tests ----------------------

// The inverse of the line-decoding table: the stored byte for each displayed character.
const std::array<std::uint8_t, 256>& LineEncodingTable();
// Whether a displayed character can be stored: its stored byte is neither the line end
// (0Dh) nor the text end (1Ah).
bool IsStorableCharacter(std::uint8_t displayed);

// The line list of the open article.
inline constexpr std::int16_t kMaxArticleLines = 32767;
struct LineList {
  LineNode* head = nullptr;
  LineNode* tail = nullptr;
  std::int16_t count = 0;
};
const LineList& ArticleLines();
// OpenArticle's reading steps: the file read into the line list (one empty line when it
// cannot be opened). An article stops at kMaxArticleLines lines.
void LoadArticleLines(const pc::PString<255>& file_name);
// Every node of the line list released; the list is empty afterwards.
void FreeArticleLines();
const LineNode& FillerLine();

// The viewer over the loaded line list, and its drawing operations.
void ViewArticle(bool printing_allowed, bool picture_attached);
void DrawArticlePage(std::int16_t top_line);
void DrawStatusLine();
void DrawLinePosition(std::int16_t top_line, std::int16_t line_count);
void DrawAttachedPicture(std::int16_t picture_offset);

// The attached-picture buffer: 500 rows of 80 bytes, 640 one-bit pixels a row.
inline constexpr int kPictureRowBytes = 80;
inline constexpr int kPictureRows = 500;
inline constexpr int kPictureBytes = kPictureRowBytes * kPictureRows;  // 40000
const std::array<std::uint8_t, kPictureBytes>& AttachedPictureBuffer();

}  // namespace articles
