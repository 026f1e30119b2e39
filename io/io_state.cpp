/*
 * Condenses the open disc's label and file table into one checksum, by writing both to a
 * StateWriter and summing its bytes.
 */
#include "io/io_state.h"

#include <cstring>

#include "io/disc_fs.h"
#include "io/disc_image.h"
#include "machine/state.h"

uint64_t disc_identity()
{
    StateWriter digest;
    uint8_t label[DISC_FORM2_PAYLOAD_BYTES];
    disc_read_payload(DISC_LABEL_LBN, label);
    // Only the first 2048 bytes go in: a Form 1 read leaves the rest of `label` unset, which would
    // make the digest vary.
    digest.block(label, DISC_FORM1_PAYLOAD_BYTES);
    digest.u32(uint32_t(disc_file_count()));
    for (int i = 0; i < disc_file_count(); ++i) {
        const disc_file* file = disc_file_at(i);
        digest.text(file->name, sizeof file->name);
        digest.u32(file->first_lbn);
        digest.u32(file->size);
    }
    return state_checksum(digest.bytes.data(), digest.bytes.size());
}
