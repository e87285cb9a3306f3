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

}  // namespace articles
