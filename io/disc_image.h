// The game's disc image (CHD, CUE sheet with its BIN track, or a bare BIN of
// raw 2352-byte sectors), opened once at start-up and read by logical block
// number (LBN). LBN N is simply the Nth sector stored in the image.
#pragma once

#include <cstdint>

constexpr uint32_t DISC_RAW_SECTOR_BYTES = 2352;
constexpr uint32_t DISC_FORM1_PAYLOAD_BYTES = 2048;
constexpr uint32_t DISC_FORM2_PAYLOAD_BYTES = 2324;
constexpr uint32_t DISC_SUBHEADER_BYTES = 4;
constexpr uint32_t DISC_LABEL_LBN = 16;

// Opens the image at host_path (closing whatever was open before), checks the
// CD-i label at LBN 16 and reads the root directory into the file table.
// True when the root directory holds at least one file.
bool disc_open(const char* host_path);

// Releases the open image, if any. Start-up never needs it (the image stays
// open for the whole run); tests and the fuzzer do.
void disc_close();

// Copies the payload of sector `lbn` (2048 bytes for Form 1, 2324 for Form 2)
// to the start of `buffer`, which holds at least 2324 bytes, and returns its
// length. On failure the first 2324 bytes are zero and the result is 0.
uint32_t disc_read_payload(uint32_t lbn, uint8_t* buffer);

// As disc_read_payload, and also copies the subheader (file number, channel
// number, submode, coding information) to `subheader` when it is not null.
// On failure `subheader` is left as it was.
uint32_t disc_read_sector(uint32_t lbn, uint8_t* buffer, uint8_t* subheader = nullptr);

// Number of whole sectors the open image holds (0 when none is open); no LBN
// at or past it can be read.
uint32_t disc_sector_count();

// How many CHD hunks have been decompressed since the image was opened; the
// single-hunk cache makes sequential reads within a hunk cost one.
uint64_t disc_hunk_decompressions();
