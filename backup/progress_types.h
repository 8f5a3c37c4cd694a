#pragma once
// What a progress report carries besides byte counts: the kind of a result, the
// stage of a task and the error record of a failed one.

namespace OVRE {
namespace Backup {

enum PROGRESS_RESULT_TYPE : int {
    PROGRESS_RESULT_UNKNOWN = 0,
    PROGRESS_RESULT_SUCCESS = 1,
    PROGRESS_RESULT_PARTIAL = 2,
    PROGRESS_RESULT_FAILED = 3,
    PROGRESS_RESULT_CANCEL = 4,
    PROGRESS_RESULT_SUSPEND = 5,
};

enum PROGRESS_STAGE : int {
    PROGRESS_STAGE_NONE = 0,
};

struct ProgressResultError {};

}  // namespace Backup
}  // namespace OVRE
