#pragma once
// Turns results into files: the save requests with their names, the web status file, the web
// folder's waiting image at a session start, and the bookkeeping of the final save. The only
// one that puts into the save queue and the extraction queue.

#include "core/json_text.h"
#include "field_text.h"
#include "model/image.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace nightloom {

class DynamicData;
class ProcessingChain;

class ResultPublisher : public QObject {
    Q_OBJECT
public:
    ResultPublisher(DynamicData& live_data, ProcessingChain& chain);

    // A newer image for a file name replaces its save still waiting in the queue, so that at
    // most one save per file name waits; timestamped names never meet. Gives the destination
    // queued, or a null text when the folder is not set.
    QString save_image(const ImagePtr& image, const QString& file_extension, const QString& dest_folder_path,
                       QString filename_base, bool add_timestamp = false);
    // The saves of an enhancement result: the web image, the timestamped copy with every image
    // saved, and the work image; only the timestamped final image when final, which starts the
    // final save's bookkeeping.
    void save_result(const ImagePtr& result, bool final, bool save_every_image);
    // The linear stack as a 32-bit float FITS when the save_linear_fits setting is on, and with
    // save_extracted_fits and background extraction on, the stack without its sky beside it
    // (extracted on a worker, then saved); part of the final save when final.
    void save_linear_stack(const ImagePtr& stack, bool final);
    // The final linear files of a target the frames left (the linear stack and, when asked for,
    // its extracted twin), into its folder, as a stop writes them. No part of the stop's final
    // save: a failure is the saver's to tell.
    void save_set_aside_stack(const ImagePtr& stack, const QString& folder);
    // Where a target's final picture goes in its folder, as a stop names it.
    static QString set_aside_picture_destination(const QString& folder);
    // A picture enhanced for a file of its own (its destination), queued for the saver.
    void save_destined(const ImagePtr& picture);
    // The folder the stack's images go into: a target's own once the frames moved on to another
    // target, the work folder until then (empty).
    void set_target_folder(const QString& folder) { _target_folder = folder; }
    QString output_folder() const;
    // data.json: the stack's figures and the solved field, then session_state (what the
    // controller adds of the session and its settings).
    void write_stack_info_json(const JsonMembers& session_state);
    JsonMembers status_members(const JsonMembers& session_state) const;
    // The solved field data.json tells (RA_DEG, DEC_DEG, SCALE_ARCSEC, ROTATION_DEG, FOV_DEG,
    // its width; null while it is not known), and annotations.json with its objects, written at
    // once.
    void set_field(const std::optional<SkyWcs>& field);
    // The newest picture was made now: data.json tells its time (PICTURE_TIME, milliseconds
    // since 1970 UTC; null for the standby picture of a fresh session), so that a page cut off
    // from the computer says how old what it shows is.
    void picture_made();

    // Handles events until every save requested so far is written or has failed.
    void wait_for_pending_saves();
    // A final save is asked for but waits for frames in flight: it counts as one save waiting,
    // and its outcome is not known, until released (then save_result makes it).
    void hold_final_save();
    void release_final_save();
    // Whether every file of the newest final save was written; nothing before one is asked
    // for and while one of them waits.
    std::optional<bool> final_save_outcome() const;
    // Whether a final save is asked for and some of its files still wait.
    bool final_save_under_way() const { return _final_save_asked && !final_save_outcome(); }
    // Whether a stack is still having its background removed for a file of its own.
    bool extracting() const { return !_extractions.empty(); }

    // At a session start: the save format read kindly, our unfinished files removed, the
    // waiting image in the web folder. Throws std::system_error when the web folder cannot
    // take the waiting image.
    void prepare_session();

signals:
    // After each save requested, written, failed, superseded or given up on.
    void save_ended_signal();

private:
    // The files queued, each with the image it holds.
    using LinearFiles = std::vector<std::pair<QString, ImagePtr>>;
    void _on_save_done(const QString& destination, bool written);
    // Each filter's linear stack in a file of its own, named after the filter; the background
    // is not extracted from them.
    LinearFiles _save_filter_stacks(const Image& stack, const QString& folder, bool final);
    void _on_extracted(ImagePtr image);
    void _on_extraction_ended();
    // A file of the final save, with what is needed to write it elsewhere.
    struct FinalFile {
        ImagePtr image;
        QString asked;             // where it was to go
        std::vector<dev_t> tried;  // file systems that could not take it
    };
    void _expect_final_save(const QString& destination, const ImagePtr& image);
    // Queues a final file that could not be written into the temporary folder, or else the
    // home folder, whichever is on a file system not tried yet; false when none is left.
    bool _save_elsewhere(FinalFile file, const QString& failed);
    void _count_save_ended(int count = 1);
    // The linear stack (or each filter's) and its extracted twin into folder.
    LinearFiles _save_linear_files(const ImagePtr& stack, const QString& folder, bool final);
    void _check_image_save_format();
    // Into the web folder, through a temporary file; a failure is logged.
    void _write_web_file(const QString& name, const QString& text);
    void _remove_leftover_temporary_files();
    static void _setup_web_waiting_image();

    DynamicData& _live_data;
    ProcessingChain& _chain;
    QString _target_folder;
    std::optional<FieldSummary> _field;
    std::optional<qint64> _picture_time_ms;
    int _saves_requested = 0;
    int _saves_done = 0;  // written, failed, superseded while waiting, or given up on
    bool _final_save_asked = false;
    bool _final_save_failed = false;
    bool _final_save_held = false;
    bool _final_save_moved = false;          // a file went to a fallback folder
    QHash<QString, FinalFile> _final_files;  // by destination, while waiting
    QSet<QString> _final_saves_waiting;
    // Stacks with the destination of their extracted file, in the extraction worker's order.
    std::deque<ImagePtr> _extractions;
    bool _extraction_result_seen = false;
};

}  // namespace nightloom
