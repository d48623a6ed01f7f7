object Small: TConfigAboutFRM
  object A: TPanel
    object B: TLabel
      Caption = 'x'
      object C: TButton
      end
    end
  end
  object D: TButton
    Left = 'text'
    OnClick = NoSuchHandler
  end
end
