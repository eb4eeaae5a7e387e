// Each pair runs the same work in one run (run by hand, best from build/release):
//   DispatchPostPump   vs MutexDequeResult   post one result item and pump it to its callback
//   CommandQueueItem   vs MutexDequeCommand  queue one command item and take it out again
// The SDK queues allocate the item and take recursive locks (dispatcher and list); the
// reference pushes and pops a small record behind one std::mutex.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <mutex>

#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/SharedList.h"
#include "Tamber/Framework/ThreadCommand.h"

namespace {

class CountingHandler : public tamber::DispatchCommand::Handler {
public:
    int32_t handleEvent(int32_t, uint32_t, int32_t*, tamber::DispatchCommand*) override
    {
        return tamber::kDispatchHandled;
    }
};

int32_t Callback(int32_t, int32_t packedResult, void* userData)
{
    ++*static_cast<int64_t*>(userData);
    return packedResult;
}

void DispatchPostPump(benchmark::State& state)
{
    tamber::DispatchCommand& queue = tamber::DispatchCommand::GetInstance();
    CountingHandler handler;
    const int32_t id = queue.addHandler(&handler, 1);
    int64_t delivered = 0;
    for (auto _ : state) {
        queue.addCommand(0, 0, 1, id, 1001, 0, false, &delivered, &Callback);
        int32_t command = 0;
        int32_t packed = 0;
        benchmark::DoNotOptimize(queue.processCommands(0, command, packed));
    }
    queue.removeHandler(&handler);
    state.SetItemsProcessed(delivered);
}
BENCHMARK(DispatchPostPump);

struct Result {
    int32_t command;
    int32_t result;
    void* userData;
    tamber::DispatchCommand::Callback callback;
};

void MutexDequeResult(benchmark::State& state)
{
    std::mutex lock;
    std::deque<Result> queue;
    int64_t delivered = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> hold(lock);
            queue.push_front(Result{1001, 0, &delivered, &Callback});
        }
        Result taken{};
        {
            std::lock_guard<std::mutex> hold(lock);
            taken = queue.front();
            queue.pop_front();
        }
        benchmark::DoNotOptimize(taken.callback(taken.command, taken.result, taken.userData));
    }
    state.SetItemsProcessed(delivered);
}
BENCHMARK(MutexDequeResult);

// The command thread's own queue path without the thread: queue under the queue lock, take the
// front node out, destroy the item.
void CommandQueueItem(benchmark::State& state)
{
    tamber::CriticalSection queueLock;
    tamber::tamberlist_shared<tamber::ThreadCommand::CommandItem*> queue(8);
    for (auto _ : state) {
        tamber::ThreadCommand::CommandItem* item = tamber::ThreadCommand::CommandItem::create();
        item->target = tamber::ThreadCommand::CommandItem::makeTarget(0, 1);
        {
            tamber::ScopedLock hold(queueLock);
            queue.push_back(item);
        }
        tamber::ThreadCommand::CommandItem* taken = nullptr;
        {
            tamber::ScopedLock hold(queueLock);
            queue.pop_front(taken);
        }
        benchmark::DoNotOptimize(taken);
        tamber::ThreadCommand::CommandItem::destroy(taken);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CommandQueueItem);

struct Command {
    uint32_t target;
    uint32_t flags;
    void* params;
    void* userData;
};

void MutexDequeCommand(benchmark::State& state)
{
    std::mutex lock;
    std::deque<Command> queue;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> hold(lock);
            queue.push_back(Command{1, 0, nullptr, nullptr});
        }
        Command taken{};
        {
            std::lock_guard<std::mutex> hold(lock);
            taken = queue.front();
            queue.pop_front();
        }
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MutexDequeCommand);

} // namespace
