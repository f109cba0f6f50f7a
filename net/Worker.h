// Plain worker threads that hand their result to an object on the GUI thread.
//
// A worker never touches the receiver: its result travels by a queued signal,
// which Qt drops when the receiver was destroyed in the meantime. So a window
// closed while its request is still running is simply not called back.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class WorkerRelay : public QObject {
    Q_OBJECT
signals:
    void ready();
};

// Runs `work` on a new detached thread; `deliver(result)` then runs on the
// thread of `receiver` unless the receiver is gone by then. An exception
// never leaves the thread (it would end the process): work that throws
// delivers a default Result, as a failure without an answer does.
template <class Result>
void RunWorker(QObject* receiver, std::function<Result()> work,
               std::function<void(Result&)> deliver) {
    auto* relay = new WorkerRelay; // lives on this thread, deleted there after the signal
    auto result = std::make_shared<Result>();
    QObject::connect(
        relay, &WorkerRelay::ready, receiver, [result, deliver] { deliver(*result); },
        Qt::QueuedConnection);
    std::thread([relay, result, work = std::move(work)] {
        try {
            *result = work();
        } catch (...) {
            *result = Result();
        }
        emit relay->ready();
        relay->deleteLater();
    }).detach();
}

// Runs `fn` on the application's (GUI) thread and waits for it; runs it at
// once when called there or when no application object exists. Prompts are
// shown through this from workers.
inline void RunOnGuiThread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

// A worker that hands several results to the GUI thread as it goes (progress,
// one result per item), by queued signals. `work` receives a `post` function
// it may call from its thread any number of times; `deliver` runs on the
// receiver's thread with every value posted since its last call, in order
// (so a slow receiver takes many at once), unless the receiver is gone.
template <class Item>
void RunStreamingWorker(QObject* receiver,
                        std::function<void(const std::function<void(Item)>& post)> work,
                        std::function<void(std::vector<Item>&)> deliver) {
    struct Channel {
        std::mutex mutex;
        std::vector<Item> items;
    };
    auto channel = std::make_shared<Channel>();
    auto* relay = new WorkerRelay; // lives on this thread, deleted there after the last item
    QObject::connect(
        relay, &WorkerRelay::ready, receiver,
        [channel, deliver] {
            std::vector<Item> batch;
            {
                std::lock_guard lock(channel->mutex);
                batch.swap(channel->items);
            }
            if (!batch.empty())
                deliver(batch);
        },
        Qt::QueuedConnection);
    std::thread([relay, channel, work = std::move(work)] {
        work([&](Item item) {
            {
                std::lock_guard lock(channel->mutex);
                channel->items.push_back(std::move(item));
            }
            emit relay->ready();
        });
        relay->deleteLater();
    }).detach();
}
