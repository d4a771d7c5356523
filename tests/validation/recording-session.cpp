/*
 * Binds one module to the recording host, plays events into it and hands the sink a line for each
 * new record. The host's lists keep what they hold; three counters mark how far they were
 * reported, so a later report starts where the last one stopped.
 */
#include "tests/validation/recording-session.h"

#include "velmo-host/module-session.h"

#include <utility>

namespace velmo::validation
{
using velmo::host::dialogLine;
using velmo::host::locateLine;
using velmo::host::sentLine;

// Only a reference to the description is kept, and later reports read it, so it must outlive the
// session.
RecordingSession::RecordingSession(gmpi::IMpFactory2& factory, const velmo::host::ModuleDescription& description,
                                   LineSink sink)
    : description(description), sink(std::move(sink))
{
    ui = velmo::host::createBoundModule(factory, description, host, lastError);
}

RecordingSession::~RecordingSession()
{
    // Nothing is reported here: a report may allocate, and this may run while
    // an exception (out of memory, say) unwinds.
    if (ui != nullptr)
        ui->release();
}

int32_t RecordingSession::release()
{
    if (ui == nullptr)
        return 0;
    const int32_t count = ui->release();
    // Cleared so that neither the destructor nor a second call releases again.
    ui = nullptr;
    // Comes after the release, so that what the module did while going is reported too.
    report();
    return count;
}

void RecordingSession::play(const velmo::host::ScriptEvent& event)
{
    velmo::host::playEvent(ui, event, host.dialogs, host.locateAnswers);
    report();
}

void RecordingSession::report()
{
    if (!sink)  // nobody reads the lines: only note how far the records go
    {
        reportedDialogs = host.dialogs.created.size();
        reportedLocates = host.locateRequests.size();
        reportedTransmissions = host.transmissions.size();
        return;
    }
    // Lines come grouped by kind, not in the order things happened. Dialogs are numbered from 1.
    for (; reportedDialogs < host.dialogs.created.size(); ++reportedDialogs)
        sink(dialogLine(*host.dialogs.created[reportedDialogs], reportedDialogs + 1));
    for (; reportedLocates < host.locateRequests.size(); ++reportedLocates)
        sink(locateLine(host.locateRequests[reportedLocates].first, host.locateRequests[reportedLocates].second));
    for (; reportedTransmissions < host.transmissions.size(); ++reportedTransmissions)
    {
        const velmo::host::Transmission& sent = host.transmissions[reportedTransmissions];
        sink(sentLine(description, sent.pinId, sent.bytes.data(), sent.size, sent.voice));
    }
}

}  // namespace velmo::validation
