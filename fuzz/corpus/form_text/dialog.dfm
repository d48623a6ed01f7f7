object ConfigAboutFRM: TConfigAboutFRM
  Left = 230
  Top = 110
  BorderStyle = bsDialog
  Caption = 'Configure QZ Expert'
  ClientHeight = 474
  ClientWidth = 564
  Color = clBtnFace
  Font.Color = clWindowText
  Font.Height = -14
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnCreate = FormCreate
  PixelsPerInch = 120
  TextHeight = 16
  object ListPNL: TPanel
    Left = 2
    Top = 2
    Width = 557
    Height = 407
    TabOrder = 1
    object ProgramIcon1: TImage
      Left = 10
      Top = 10
      Width = 80
      Height = 70
      AutoSize = True
      Transparent = True
      Picture.Bitmap = resource 'CONFIG_LOGO'
    end
    object Label3: TLabel
      Left = 92
      Top = 33
      Width = 75
      Height = 16
      Caption = 'Parent Menu'
    end
    object Label2: TLabel
      Left = 92
      Top = 59
      Width = 401
      Height = 16
      Caption = 
        '(select a parent menu or type the caption of a parent menu to cr' +
        'eate)'
    end
    object Label4: TLabel
      Left = 36
      Top = 280
      Width = 108
      Height = 16
      Caption = '&Sub-menu caption'
      FocusControl = CaptionEBX
    end
    object Label1: TLabel
      Left = 36
      Top = 316
      Width = 122
      Height = 16
      Caption = '&Directory path to use'
      FocusControl = DirEBX
    end
    object ParentMenuCBX: TComboBox
      Left = 192
      Top = 29
      Width = 223
      Height = 24
      Hint = 'select a parent menu or type the caption of a parent menu to create'
      ShowHint = True
      Style = csDropDown
      ItemHeight = 16
      Items.Strings = (
        'QZ E&xpert'
        'Delphi File Menu')
      TabOrder = 0
    end
    object RegStrGrid: TStringGrid
      Left = 36
      Top = 96
      Width = 427
      Height = 169
      FixedCols = 0
      ColCount = 6
      RowCount = 2
      FixedRows = 1
      Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goRowSelect]
      TabOrder = 1
      OnClick = RegStrGridClick
    end
    object UpBTN: TBitBtn
      Left = 6
      Top = 154
      Width = 25
      Height = 25
      TabOrder = 2
      TabStop = False
      Glyph = resource 'CONFIG_UPGLYPH'
      NumGlyphs = 2
      OnClick = UpBTNClick
    end
    object DownBTN: TBitBtn
      Left = 6
      Top = 188
      Width = 25
      Height = 25
      TabOrder = 3
      TabStop = False
      Glyph = resource 'CONFIG_DOWNGLYPH'
      NumGlyphs = 2
      OnClick = DownBTNClick
    end
    object NewBTN: TButton
      Left = 474
      Top = 120
      Width = 75
      Height = 25
      Caption = 'New'
      TabOrder = 4
      OnClick = NewBTNClick
    end
    object UpdateBTN: TButton
      Left = 474
      Top = 154
      Width = 75
      Height = 25
      Caption = 'Update'
      TabOrder = 5
      OnClick = UpdateBTNClick
    end
    object UndoBTN: TButton
      Left = 474
      Top = 188
      Width = 75
      Height = 25
      Caption = 'Undo'
      TabOrder = 6
      OnClick = UndoBTNClick
    end
    object DeleteBTN: TButton
      Left = 474
      Top = 222
      Width = 75
      Height = 25
      Caption = 'Delete'
      TabOrder = 7
      OnClick = DeleteBTNClick
    end
    object CaptionEBX: TEdit
      Left = 174
      Top = 276
      Width = 289
      Height = 24
      TabOrder = 8
      Text = 'CaptionEBX'
      OnChange = RecordChanged
    end
    object DirEBX: TEdit
      Left = 174
      Top = 312
      Width = 289
      Height = 24
      TabOrder = 9
      Text = 'DirEBX'
      OnChange = RecordChanged
    end
    object BrowsePBT: TButton
      Left = 472
      Top = 312
      Width = 75
      Height = 25
      Caption = '&Browse...'
      TabOrder = 10
      OnClick = BrowsePBTClick
    end
    object GroupBox1: TGroupBox
      Left = 36
      Top = 348
      Width = 427
      Height = 49
      Caption = 'Show...'
      TabOrder = 11
      object DprXBX: TCheckBox
        Left = 8
        Top = 18
        Width = 97
        Height = 17
        Caption = 'DPR files'
        TabOrder = 0
        OnClick = RecordChanged
      end
      object DpkXBX: TCheckBox
        Left = 108
        Top = 18
        Width = 97
        Height = 17
        Caption = 'DPK files'
        TabOrder = 1
        OnClick = RecordChanged
      end
      object PasXBX: TCheckBox
        Left = 208
        Top = 18
        Width = 97
        Height = 17
        Caption = 'PAS files'
        TabOrder = 2
        OnClick = RecordChanged
      end
      object DirXBX: TCheckBox
        Left = 308
        Top = 18
        Width = 112
        Height = 17
        Caption = 'Sub directories'
        TabOrder = 3
        OnClick = RecordChanged
      end
    end
  end
  object AboutPNL: TPanel
    Left = 2
    Top = 2
    Width = 557
    Height = 407
    ParentColor = True
    TabOrder = 0
    Visible = False
    object ProgramIcon2: TImage
      Left = 10
      Top = 10
      Width = 80
      Height = 70
      AutoSize = True
      Transparent = True
      Picture.Bitmap = resource 'CONFIG_LOGO'
      OnMouseDown = ProgramIcon2MouseDown
    end
    object ProductNameLAB: TLabel
      Left = 102
      Top = 38
      Width = 355
      Height = 16
      AutoSize = False
      Caption = 'QZ Expert Extensions for Delphi <VERSION>'
    end
    object Version: TLabel
      Left = 102
      Top = 61
      Width = 355
      Height = 16
      AutoSize = False
      Caption = 'Version NNN'
    end
    object Copyright: TLabel
      Left = 10
      Top = 104
      Width = 215
      Height = 16
      Caption = 'Copyright (c) 1999-2026 the QZ Expert developers'
      Font.Color = clWindowText
      Font.Height = -14
      Font.Name = 'MS Sans Serif'
      Font.Style = []
      ParentFont = False
    end
    object ContactLBL: TLabel
      Left = 10
      Top = 252
      Width = 507
      Height = 79
      AutoSize = False
      Caption = '<Contact_Info_String> replaced at run time '
      WordWrap = True
    end
    object KTVLabel: TLabel
      Left = 10
      Top = 360
      Width = 405
      Height = 16
      AutoSize = False
      Caption = 'The QZ companion expert is installed.'
      Visible = False
    end
    object AvailableLAB: TLabel
      Left = 10
      Top = 384
      Width = 356
      Height = 16
      Caption = 'A Delphi <VERSION> version of this expert is also available.'
      Font.Color = clWindowText
      Font.Height = -14
      Font.Name = 'MS Sans Serif'
      Font.Style = []
      ParentFont = False
      WordWrap = True
    end
  end
  object ChangesLAB: TLabel
    Left = 140
    Top = 416
    Width = 268
    Height = 16
    Caption = 'Note: Changes will take effect on pressing OK'
  end
  object OKBtn: TBitBtn
    Left = 120
    Top = 438
    Width = 92
    Height = 30
    Caption = 'OK'
    Default = True
    TabOrder = 2
    Glyph = resource 'CONFIG_OKGLYPH'
    NumGlyphs = 2
    OnClick = OKBtnClick
  end
  object CancelBtn: TBitBtn
    Kind = bkCancel
    Left = 231
    Top = 438
    Width = 92
    Height = 30
    TabOrder = 3
  end
  object AboutBtn: TBitBtn
    Left = 342
    Top = 438
    Width = 92
    Height = 30
    Caption = '&About'
    TabOrder = 4
    OnClick = AboutBtnClick
  end
  object DebugPopup: TPopupMenu
    object CreateListofDelphimenuitems1: TMenuItem
      Caption = 'Create List of Delphi menu items'
      OnClick = CreateListofDelphimenuitems1Click
    end
  end
end
