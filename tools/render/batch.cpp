/*
 * Plans and runs the per-file jobs of a render or analysis run. plannedJobs turns the options into
 * FileJobs; in batch mode it derives each output name from the input's stem in the output folder
 * and refuses a second input whose name collides. runJobs opens every input once to total its
 * frames for the progress bar. It then starts worker threads that claim jobs through an atomic
 * counter and store each outcome under a mutex. The calling thread hands outcomes to `done` in job
 * order and redraws progress from the shared WorkCounter.
 */
#include "tools/render/batch.h"

#include "tools/render/audio_file.h"
#include "tools/render/cleanup.h"
#include "tools/render/file_system.h"
#include "tools/render/output_file.h"
#include "tools/render/progress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace render {

namespace {

// A name whose only dot leads it stays whole: ".take" stays ".take", and "a.b.wav" gives "a.b".
std::string stemOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// ASCII case-insensitive, so "X.FLAC" counts.
bool isFlacName(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == "flac";
}

FileOutcome run(const Options& options, const FileJob& job, WorkCounter& work) {
    // The paths are set before the try so that a failed outcome still names its files; a success
    // replaces the whole result.
    FileOutcome outcome;
    outcome.result.inputPath = job.inputPath;
    outcome.result.outputPath = job.outputPath;
    try {
        outcome.result = options.mode == Mode::Analyze ? analyzeFile(job.inputPath, &work)
                                                       : renderFile(options, job, &work);
    } catch (const UsageError& error) {
        outcome.failed = true;
        outcome.usageError = true;
        outcome.error = error.what();
    } catch (const std::exception& error) {
        outcome.failed = true;
        outcome.error = error.what();
    }
    return outcome;
}

} // namespace

std::vector<FileJob> plannedJobs(const Options& options, std::vector<FileOutcome>& refused) {
    std::vector<FileJob> jobs;
    if (options.mode == Mode::Analyze) {
        for (const std::string& input : options.inputs)
            jobs.push_back({input, "", ""});
        return jobs;
    }
    if (!options.isBatch()) {
        jobs.push_back({options.inputs.at(0), options.outputPath, options.plotPath});
        return jobs;
    }
    std::string folder = options.outputDir;
    // Trailing separators are trimmed, but a one-character folder such as "/" is left whole.
    while (folder.size() > 1 && files::isSeparator(folder.back()))
        folder.pop_back();
    files::makeFolder(folder);
    if (!options.plotPath.empty())
        files::makeFolder(options.plotPath);
    std::map<std::string, std::string> taken; // output name -> input
    for (const std::string& input : options.inputs) {
        const std::string stem = stemOf(files::baseName(input));
        // "a/Song.flac" gives "Song.flac", while "x/Song.wav" and "y/Song.aiff" both give
        // "Song.wav". The map is case-sensitive, and the later input is refused, naming the
        // earlier one.
        const std::string name = stem + (isFlacName(input) ? ".flac" : ".wav");
        const auto [place, fresh] = taken.emplace(name, input);
        if (!fresh) {
            FileOutcome outcome;
            outcome.result.inputPath = input;
            outcome.failed = true;
            outcome.error =
                "its output " + folder + "/" + name + " is also that of " + place->second;
            refused.push_back(outcome);
            continue;
        }
        jobs.push_back({input, folder + "/" + name,
                        options.plotPath.empty() ? "" : options.plotPath + "/" + stem + ".png"});
    }
    return jobs;
}

std::vector<FileOutcome> runJobs(const Options& options, const std::vector<FileJob>& jobs,
                                 const std::function<void(const FileOutcome&)>& done) {
    // Outcomes are indexed by job, so reporting follows job order whatever order jobs finish in.
    std::vector<FileOutcome> outcomes(jobs.size());
    std::vector<bool> finished(jobs.size(), false);
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> nextJob{0};
    WorkCounter work;

    unsigned workers = options.jobs != 0 ? options.jobs : std::thread::hardware_concurrency();
    // hardware_concurrency() can return 0, which the clamp raises to 1; there are never more
    // workers than jobs.
    workers = std::clamp<unsigned>(workers, 1, Options::kMaxJobs);
    workers =
        std::min<unsigned>(workers, static_cast<unsigned>(std::max<std::size_t>(jobs.size(), 1)));

    // The progress bar's total: the frames of every input, learned as files open.
    double totalSeconds = 0.0;
    uint64_t totalFrames = 0;
    for (const FileJob& job : jobs) {
        try {
            // Each input is opened here one extra time for its size only; one that fails is left
            // for its job to report.
            const auto reader = openAudioReader(job.inputPath);
            totalFrames += reader->frames();
            totalSeconds += static_cast<double>(reader->frames()) / reader->format().sampleRate;
        } catch (const std::exception&) {
            // reported by its job
        }
    }
    work.total = totalFrames;

    // Every render of a run uses the same plug-in; the crash handler names it.
    if (options.mode == Mode::Render) {
        try {
            cleanup::setPluginName(resolvePluginPath(options));
        } catch (const std::exception&) {
            // each job reports it
        }
    }

    const auto worker = [&] {
        cleanup::SignalStack stack;
        // The atomic post-increment gives each index to exactly one thread, and a thread stops
        // once the counter passes the last job.
        for (std::size_t index = nextJob++; index < jobs.size(); index = nextJob++) {
            FileOutcome outcome = run(options, jobs[index], work);
            std::lock_guard<std::mutex> lock(mutex);
            outcomes[index] = std::move(outcome);
            finished[index] = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i)
        threads.emplace_back(worker);

    ProgressBar progress(options.progress, totalSeconds);
    const auto started = std::chrono::steady_clock::now();
    std::size_t reported = 0;
    while (reported < jobs.size()) {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait wakes on a finished job or after 200 ms, so progress is redrawn even while no
        // job completes.
        changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return finished[reported]; });
        // Consecutive finished outcomes are drained; the lock is released around `done` so that a
        // slow callback does not hold up workers storing results.
        while (reported < jobs.size() && finished[reported]) {
            const FileOutcome outcome = outcomes[reported++];
            lock.unlock();
            progress.finish();
            done(outcome);
            lock.lock();
        }
        lock.unlock();
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The fraction is frames done over all frames, and it is skipped when no input could be
        // sized.
        if (reported < jobs.size() && totalFrames > 0)
            progress.update(
                static_cast<double>(work.done.load()) / static_cast<double>(totalFrames), elapsed);
    }
    progress.finish();
    // By this point every job has finished, so the joins only wait for the workers to leave their
    // loops.
    for (std::thread& thread : threads)
        thread.join();
    return outcomes;
}

} // namespace render
