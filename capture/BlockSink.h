#pragma once

struct SampleBlock;

// What sees every captured block as it was received, before it is analysed: a recording to a
// file, the replay buffer. The analysis worker hands each block it takes off the capture queue,
// oldest first, none skipped.
//
// Threads: TakeBlock runs on the analysis worker (never a realtime callback, so it may allocate
// and write files); what it spends there delays the analysis, whose queue takes up the slack.
// The block is the worker's and valid only during the call.
class BlockSink {
public:
    virtual ~BlockSink() = default;
    virtual void TakeBlock(const SampleBlock& block) = 0;
};
