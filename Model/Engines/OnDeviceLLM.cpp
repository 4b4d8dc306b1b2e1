/*
 * Wraps a shared LocalModel, by default the llama.cpp one, and passes availability questions and
 * session requests on to it.
 */
#include "Model/Engines/OnDeviceLLM.h"

#include "Model/Engines/LlamaModel.h"

OnDeviceLLM::OnDeviceLLM() : m_model(std::make_shared<LlamaModel>()) {}

// `model` must not be null, since the other methods dereference it unchecked.
OnDeviceLLM::OnDeviceLLM(std::shared_ptr<LocalModel> model) : m_model(std::move(model)) {}

OnDeviceLLM::~OnDeviceLLM() = default;

bool OnDeviceLLM::available() const
{
    return availability() == LocalModel::Availability::available;
}

LocalModel::Availability OnDeviceLLM::availability() const
{
    return m_model->availability();
}

std::unique_ptr<LocalSession> OnDeviceLLM::makeAgentSession(QList<LocalTool> tools, const QString& instructions,
                                                            int maxToolSteps) const
{
    // Goes through the virtual available(), so a subclass that overrides it also decides whether
    // sessions are built.
    if (!available())
        return nullptr;
    return m_model->makeSession(instructions, std::move(tools), maxToolSteps);
}
