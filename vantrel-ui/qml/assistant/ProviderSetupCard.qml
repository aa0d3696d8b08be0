import QtQuick
import Vantrel

// Shown while no chat provider is configured: how to add one to the settings
// file, whose path it prints. Read-only.
Item {
    id: card
    readonly property real pad: Theme.palette.spacing_large
    readonly property string sample: "[ai]\nbase_url = \"http://localhost:11434/v1\"\nmodel = \"llama3.1\"\n# api_key_env = \"OPENAI_API_KEY\""
    implicitHeight: column.implicitHeight + 2 * pad

    Column {
        id: column
        x: card.pad
        y: card.pad
        width: card.width - 2 * card.pad
        spacing: Theme.palette.spacing_small
        Label {
            objectName: "setup_title"
            text: "Connect an AI provider"
            text_style: Theme.palette.text_strong
        }
        Label {
            objectName: "setup_intro"
            width: parent.width
            text: "Add an [ai] table to:"
            wrapMode: Text.Wrap
            color: Theme.palette.text_secondary
            text_style: Theme.palette.text_small
        }
        Label {
            objectName: "setup_path"
            width: parent.width
            text: AssistantState.config_path
            wrapMode: Text.Wrap
            mono: true
            color: Theme.palette.text_secondary
            text_style: Theme.palette.text_small
        }
        Label {
            objectName: "setup_sample"
            width: parent.width
            text: card.sample
            wrapMode: Text.Wrap
            mono: true
            color: Theme.palette.text_muted
            text_style: Theme.palette.text_small
        }
        Label {
            objectName: "setup_note"
            width: parent.width
            text: "Works with Ollama, LM Studio, or any OpenAI-compatible endpoint. Edits apply on your next prompt \u2014 no restart needed."
            wrapMode: Text.Wrap
            color: Theme.palette.text_muted
            text_style: Theme.palette.text_small
        }
    }
}
