#pragma once
// The three records of the library database, for callers that use all of them.

#include "model/db/channel_type.h"
#include "model/db/zdb_channel.h"
#include "model/db/zdb_folder.h"
#include "model/db/zdb_ids.h"
#include "model/db/zdb_item.h"
