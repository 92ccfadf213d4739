#pragma once
// The results of the image store's operations (CDcmConverter), by name. The values are the ones
// the store has always returned; callers compare with these names.

enum StoreResult : int {
    STORE_OK = 0,           // done
    STORE_FAILED = 1,       // a missing input, nothing to undo or redo, or a failed file step
    STORE_SAVE_LIMIT = 2,   // the history holds its 10 saves
    STORE_ACTION_LIMIT = 3, // the current save holds its 50 actions
};
