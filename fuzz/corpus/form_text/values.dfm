object Small: TConfigAboutFRM
  Caption = 'it''s'#13#10'a'#$41 +
    ' joined'
  BorderStyle = bsDialog
  Position = poScreenCenter
  ClientWidth = $1F4
  ClientHeight = +300
  Font.Style = [fsBold]
  OnCreate = FormCreate
  object Panel: TPanel
    BevelOuter = bvNone
    Color = clBtnFace
    object Grid: TStringGrid
      FixedCols = 0
      ColCount = 2
      RowCount = 1
      FixedRows = 0
      Options = [goRowSelect, goVertLine]
      OnClick = RegStrGridClick
    end
    object Combo: TComboBox
      Style = csDropDownList
      Items.Strings = (
        'one'
        'two')
      ItemIndex = 1
    end
    object Name: TLabel
      Caption = '&Name'
      FocusControl = Edit
      Font.Height = -14
    end
    object Edit: TEdit
      MaxLength = 8
      OnChange = RecordChanged
    end
  end
  object Icon: TImage
    PopupMenu = Popup
    OnMouseDown = ProgramIcon2MouseDown
    Picture.Data = {
      424D3A0000000000000036000000280000000100000001000000010018000000
      000004000000130B0000130B00000000000000000000FF00FF00}
  end
  object Ok: TBitBtn
    Kind = bkOK
    Default = True
  end
  object Popup: TPopupMenu
    object Item: TMenuItem
      Caption = 'Create &List'
      OnClick = CreateListofDelphimenuitems1Click
    end
  end
end
