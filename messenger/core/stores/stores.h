#pragma once
// Every store of the messenger's directory, room and presence state.

#include "messenger/core/stores/data_obj.h"
#include "messenger/core/stores/directory_stores.h"
#include "messenger/core/stores/ptr_array.h"
#include "messenger/core/stores/record_text.h"
#include "messenger/core/stores/room_manager.h"
#include "messenger/core/stores/status_table.h"
#include "messenger/core/stores/tbuddy_manager.h"
