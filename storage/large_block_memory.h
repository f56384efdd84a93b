// large_block_memory.h - the platform's large blocks (large_block.h) as the
// memory of a handling set: what the programs give the sets of the files
// they load, so a large file's records take few page faults.
#pragma once

#include "block_memory.h"

// Lives as long as the program.
BlockMemory& largeBlockMemory();
