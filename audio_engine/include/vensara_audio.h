/*
 * vensara_audio: the native audio engine of Vensara.
 *
 * A flat C interface of 55 functions over miniaudio. The library owns every output device, lane, clip, voice,
 * the metronome click, the input monitor and the recorder in fixed tables; it never calls back into its
 * caller.
 *
 * Threads: every function is called from ONE control thread (the application's UI thread); none is
 * re-entrant and none takes a lock. The three exceptions, vn_file_ms, vn_decode and vn_decoded_free, read
 * files and touch no table: any thread may call them, also while the control thread calls any other
 * function, so that a file is decoded on a worker and only published (vn_publish) on the control thread.
 * None may be called from inside an audio callback. The audio itself runs
 * on miniaudio's device threads, which never allocate, lock or log.
 *
 * Results: 0 for success and -1 for failure unless a function says otherwise; functions that report whether
 * something runs answer 1 for yes and 0 for no. Nothing throws.
 *
 * Texts: NUL-terminated UTF-8. File paths are UTF-8 on every system (on Windows they are opened as UTF-16).
 * Clip and lane names hold at most 95 bytes: a longer name is refused (-1) and takes no slot.
 * Device ids: a device is named by its 256-byte system id written as 512 lower-case hexadecimal characters
 * (upper case is accepted too). The empty text, a null pointer and any other text name the system's default
 * device. Texts the library returns belong to it; see each function for how long they stay valid.
 *
 * Times and lengths passed in are seconds (double); durations returned are whole milliseconds. The engine
 * runs at 48000 Hz on every output.
 */
#ifndef VENSARA_AUDIO_H
#define VENSARA_AUDIO_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(VENSARA_AUDIO_BUILDING)
#define VN_API __declspec(dllexport)
#else
#define VN_API
#endif
#else
#define VN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Life cycle --------------------------------------------------------------------------------------- */

/* Creates the audio context and opens the system's default output (output slot 0).
 * Answers 0 when both succeed, -1 otherwise. When the library is already initialised it answers 0 at once
 * and changes nothing. Loaded clips and the metronome settings are kept. */
VN_API int32_t vn_init(void);

/* Rebuilds the audio side after a device was lost: closes the input monitor, every voice, the preview, the
 * click, every lane and output, releases and re-creates the context and reopens the default output.
 * Answers 0 when the new context and default output are up, -1 otherwise (a later vn_restart tries again).
 * Kept: clips, metronome settings and route, the transport's start position, and a take that is recording
 * (it goes on recording). The caller sends lane gains and routes again and starts the transport again. */
VN_API int32_t vn_restart(void);

/* Cancels a recording take, closes everything, frees every clip and the take buffer and releases the
 * context. vn_init starts the library afresh afterwards. */
VN_API void vn_shutdown(void);

/* ---- Lanes and outputs -------------------------------------------------------------------------------- */

/* Sets the gain of the lane named `lane`, creating the lane on the default output (gain 1.0) when it does
 * not exist yet. The gain is clamped to 0..1. Answers -1 for a null, over-long or unknown-and-uncreatable
 * lane (64 lanes at most, until vn_restart or vn_shutdown) and for a gain that is not a number. */
VN_API int32_t vn_lane_gain(const char* lane, float gain);

/* Routes the lane `lane` (created when missing) to the output `device_id` from `first_channel` (counted
 * from 0; negative or past the output's channels becomes 0) with `width` 1 (mono: (L + R) / 2) or 2
 * (stereo: L, R; any other width becomes 2). Repeating the current route changes nothing. Moving a lane to
 * another output silences its scheduled voices until they are scheduled again. Answers -1 when the lane
 * cannot be made or the output cannot be opened (8 outputs at most); the lane then keeps its old route,
 * except when its new sound group cannot be made, which frees the lane.
 * The lane named "main" plays nothing: its output is the main output, whose clock vn_position answers and on
 * which vn_preview plays. Without that lane (as after vn_init and vn_restart) the main output is the
 * default output. */
VN_API int32_t vn_lane_route(const char* lane, const char* device_id, int32_t first_channel, int32_t width);

/* Answers the highest absolute sample that reached any output since the previous call (0.0 when nothing
 * played), and starts the next measurement. */
VN_API double vn_output_level(void);

/* Answers 1 when at least one output is open and every open output's device is running, else 0. */
VN_API int32_t vn_outputs_running(void);

/* Answers the number of open outputs (0 to 8). */
VN_API int32_t vn_output_count(void);

/* ---- Clips -------------------------------------------------------------------------------------------- */

/* Decodes the file at the UTF-8 `path` (WAV, FLAC or MP3, told by content, whatever the extension) into
 * memory as the clip `clip`, converted to stereo 48000 Hz. Answers 0 when loaded, and 0 at once without
 * reading anything when a clip of that name is loaded already (whatever the path); the decoder's negative
 * result code when the file cannot be opened or decoded; -1 when the library is not initialised, the name
 * is null or over-long, the file holds no audio or more than one hour of it, memory runs out or all 256
 * clip slots are in use. A failure leaves no clip and no memory behind. */
VN_API int32_t vn_load(const char* clip, const char* path);

/* Answers the length in milliseconds (rounded) of the audio in the file at the UTF-8 `path` as the file
 * tells it, without decoding it: a WAV file's data chunk (for stereo 16-, 24- or 32-bit samples at 48000 Hz,
 * only as much of it as the file holds), a FLAC file's stream header, an MP3 file's frame headers. A claimed
 * length past what the answer holds gives 2147483647. Answers -1 when the library is not initialised, the
 * path is null, the file cannot be opened, is no audio, has a sample rate that vn_load refuses or tells no
 * length. Uses no clip slot. Any thread. */
VN_API int32_t vn_file_ms(const char* path);

/* A decoded file that no clip holds yet: made by vn_decode, ended by vn_publish or vn_decoded_free. */
typedef struct vn_decoded vn_decoded;

/* Decodes the file at the UTF-8 `path` as vn_load does, into memory of its own that no table holds, and
 * sets `*out` to it (null on failure). Any thread; needs no vn_init. Answers 0, or vn_load's failures: the
 * decoder's negative result code, -1 for a null argument, no audio, more than an hour or no memory. */
VN_API int32_t vn_decode(const char* path, vn_decoded** out);

/* Frees a decoding that was not published; null is ignored. Any thread. */
VN_API void vn_decoded_free(vn_decoded* decoded);

/* Makes the decoding the clip `clip`, at once (no file is read). The decoding belongs to the library from
 * the call on, whatever it answers: it is freed when not kept. Answers 0 when published, and 0 when a clip
 * of that name is loaded already (that clip stays); -1 when the library is not initialised, `decoded` or
 * the name is null, the name is over-long or all 256 clip slots are in use. */
VN_API int32_t vn_publish(const char* clip, vn_decoded* decoded);

/* Frees the clip `clip`. Voices and a preview playing it are stopped first. Unknown names are ignored. */
VN_API void vn_unload(const char* clip);

/* Answers the clip's length in milliseconds (rounded), -1 when no such clip is loaded. */
VN_API int32_t vn_duration_ms(const char* clip);

/* Fills `out` (2 x `count` floats, owned by the caller) with `count` min/max pairs over equal stretches of
 * the clip, both channels together: out[2i] is bucket i's minimum, out[2i + 1] its maximum; every bucket
 * spans at least 0 (min <= 0 <= max). Answers -1 for an unknown clip, a null `out`, `count` <= 0 or an empty
 * clip. */
VN_API int32_t vn_peaks(const char* clip, float* out, int32_t count);

/* ---- Voices and transport ----------------------------------------------------------------------------- */

/* Schedules part of the clip `clip` on the lane `lane` (created when missing). `clip_time` is the timeline
 * time at which the audible part begins, `position` the position given to the last vn_start, `crop` the
 * seconds cut from the clip's start and `heard` the seconds to play (0 or less: to the end; never more than
 * the clip holds after the crop). The voice starts at its exact frame on the output's clock, relative to
 * the clock noted at the last vn_start; a part that began before `position`, or whose first frame the
 * output has passed, starts at once from the right frame. Answers 0 when scheduled and also when there is
 * nothing to play (crop past the end, audible part over before `position`); -1 for an unknown clip, a lane
 * that cannot be made, 512 voices in use, a time that is not a number, or a sound that miniaudio refused.
 * Times beyond 1,000,000 seconds are clamped. */
VN_API int32_t vn_schedule(const char* clip, const char* lane, double clip_time, double position, double crop,
                           double heard);

/* Starts the transport at the timeline `position` (seconds; not a number counts as 0): releases every
 * voice, notes each output's clock a short lead ahead of now, so that voices scheduled right after start
 * complete, and starts the click. While the transport runs, starting it again at the position it was
 * started at keeps every output's clock as noted: the voices are released and the click restarted in step,
 * so that clips scheduled again continue where they are heard, with no repeat and no gap. Answers 0, or -1
 * when the click could not start (the transport runs all the same). */
VN_API int32_t vn_start(double position);

/* Stops the transport, the preview, every voice and the click. The start position is kept. */
VN_API void vn_stop(void);

/* Answers the transport position in seconds as it is heard on the main output: while running, the start
 * position plus the time that output has rendered since the start less its device's output latency (its
 * periods, the one being played included); before the output is heard at the start position (the start
 * lead and the latency), a position just before it, so that the caller can tell how long it still takes.
 * It moves on with each period the device takes. Otherwise the position given to the last vn_start (0.0
 * before any). */
VN_API double vn_position(void);

/* Answers 1 while the transport runs, else 0. */
VN_API int32_t vn_running(void);

/* Answers 48000, the sample rate of every output. */
VN_API int32_t vn_sample_rate(void);

/* Plays the whole clip `clip` at once on the main output (see vn_lane_route), outside the transport, lanes
 * and routes, replacing a running preview. Answers -1 for an unknown clip, no main output, or a sound
 * miniaudio refused. */
VN_API int32_t vn_preview(const char* clip);

/* Stops the preview when one plays. */
VN_API void vn_preview_stop(void);

/* Releases voices that played out, then answers the number of voices in use. */
VN_API int32_t vn_voice_count(void);

/* Answers the number of voice slots in use, without releasing finished ones. */
VN_API int32_t vn_voice_count_raw(void);

/* Answers 1 when the voice in slot `index` (0 to 511) is playing now (started, its start time reached and
 * its stop time not), 0 when not, -1 for a bad index or a free slot. */
VN_API int32_t vn_voice_playing(int32_t index);

/* Answers 1 when the voice in slot `index` has reached the end of its data, 0 when not, -1 for a bad index
 * or a free slot. */
VN_API int32_t vn_voice_at_end(int32_t index);

/* ---- Metronome click ---------------------------------------------------------------------------------- */

/* Sets the click's tempo (`bpm` > 0, else 120), whether it sounds (`click_enabled` nonzero), the metre
 * (`beats_per_bar` and `beat_unit` > 0, else 4) and its `volume` (clamped to 0..1; not a number gives 0).
 * Heard within one audio block. Answers the beats per bar in force. */
VN_API int32_t vn_settings(double bpm, int32_t click_enabled, int32_t beats_per_bar, int32_t beat_unit,
                           float volume);

/* Chooses the click's voice: the cymbal-like count-in tick when `cymbal` is nonzero, else the beep.
 * Answers 1 for the cymbal, 0 for the beep. */
VN_API int32_t vn_click_voice(int32_t cymbal);

/* Anchors the beat grid: the beat at timeline time `origin` (seconds; negative or not a number gives 0) is
 * beat `beat_index` of its bar (negative gives 0); the click is silent before `origin`. Answers the beat
 * index in force. */
VN_API int64_t vn_beat_origin(double origin, int64_t beat_index);

/* Routes the click to the output `device_id` from `first_channel` (negative becomes 0) with `width` 1 or 2
 * (any other becomes 2), and, while the transport runs, restarts the click there at once. Repeating the
 * current route answers 0 and changes nothing. Answers -1 when the output cannot be opened (the route is
 * kept for the next start) or the click cannot restart. */
VN_API int32_t vn_metronome_route(const char* device_id, int32_t first_channel, int32_t width);

/* ---- Devices ------------------------------------------------------------------------------------------ */

/* Lists the system's playback and capture devices (at most 64 of each), replacing the previous list.
 * Answers -1, with an empty list, when the library is not initialised or the system cannot list them. */
VN_API int32_t vn_refresh_devices(void);

/* Answers the number of listed outputs (`kind` nonzero) or inputs (`kind` 0). */
VN_API int32_t vn_device_count(int32_t kind);

/* Answers the id text (512 lower-case hexadecimal characters) of listed device `index` of `kind`, or "" for
 * an index out of range. The text belongs to the library and stays valid until the next
 * vn_refresh_devices. */
VN_API const char* vn_device_id(int32_t kind, int32_t index);

/* Answers the name (UTF-8, at most 255 bytes, cut on a character boundary) of listed device `index` of
 * `kind`, or "" for an index out of range. The text belongs to the library and stays valid until the next
 * vn_refresh_devices. */
VN_API const char* vn_device_name(int32_t kind, int32_t index);

/* Answers 1 when listed device `index` of `kind` is the system default, else 0 (also for a bad index). */
VN_API int32_t vn_device_is_default(int32_t kind, int32_t index);

/* Answers the channel count of listed output `index` (at least 2; 2 when the system cannot tell, also while
 * the library is not initialised), 0 for a bad index. An output opened on that device uses this count. */
VN_API int32_t vn_device_channels(int32_t index);

/* ---- Input monitor ------------------------------------------------------------------------------------ */

/* Opens the input `device_id` (at 48000 Hz, its channels mixed down to mono) only to measure its level,
 * replacing a running monitor. Answers -1 when the library is not initialised or the device cannot be
 * opened or started. */
VN_API int32_t vn_monitor_start(const char* device_id);

/* Closes the input monitor when it runs. */
VN_API void vn_monitor_stop(void);

/* Answers 1 while the input monitor runs, else 0. */
VN_API int32_t vn_monitor_running(void);

/* Answers the monitor's highest absolute sample since the previous call, and starts the next measurement. */
VN_API double vn_input_level(void);

/* ---- Recorder ----------------------------------------------------------------------------------------- */

/* Starts recording one take from the input `device_id` (at 48000 Hz, its channels mixed down to mono) into
 * memory; the take keeps its first 31 seconds (1,488,000 samples) and drops the rest. A stopped take that
 * was not written is dropped. Answers -1 when the library is not initialised, a take is already recording
 * (it goes on untouched), memory runs out or the device cannot be opened. */
VN_API int32_t vn_record_start(const char* device_id);

/* Stops the recording take and writes it to the UTF-8 `path` as a WAV file (32-bit float, one channel,
 * 48000 Hz), creating or emptying the file. Answers the take's length in milliseconds. A take that is not
 * written stays in memory, stopped, for the next call to write: with a null `path` the call only stops the
 * take and answers its length; a file that cannot be created or written in full answers a negative
 * miniaudio result code (-6, MA_ACCESS_DENIED, when it cannot be created; -18, MA_NO_SPACE, for a full
 * disk; others for other failures) and is removed. Answers -1 when there is no take to write: none was
 * recorded since the last one was written or dropped, or it holds no sample. vn_record_ms and the peaks
 * describe the last take until the next start or cancel. */
VN_API int32_t vn_record_stop(const char* path);

/* Stops a recording take and forgets it, or forgets a stopped take that was not written. Does nothing
 * otherwise. */
VN_API void vn_record_cancel(void);

/* Answers 1 while a take records, else 0. */
VN_API int32_t vn_record_running(void);

/* Answers the length of the current or last take in milliseconds (rounded). */
VN_API int32_t vn_record_ms(void);

/* Answers the largest absolute sample of the current or last take (0.0 when it is empty). */
VN_API double vn_record_peak(void);

/* Answers the largest absolute sample among the last `count` samples of the take (at least the last one,
 * at most the whole take; 0.0 when it is empty). */
VN_API double vn_record_recent_peak(int32_t count);

/* While a take records, answer the capture stream's sample format (miniaudio's numbering: 32-bit float is
 * 5), channel count (the input's own; the recorder mixes its channels down to the take's one) and sample
 * rate as delivered to the recorder; -1 when no take records. */
VN_API int32_t vn_record_device_format(void);
VN_API int32_t vn_record_device_channels(void);
VN_API int32_t vn_record_device_rate(void);

/* While a take records, answer the back end's own sample format, channel count and sample rate of the
 * capture stream; -1 when no take records. */
VN_API int32_t vn_record_internal_format(void);
VN_API int32_t vn_record_internal_channels(void);
VN_API int32_t vn_record_internal_rate(void);

#ifdef __cplusplus
}
#endif

#endif
