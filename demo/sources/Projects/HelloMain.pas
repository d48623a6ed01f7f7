unit HelloMain;

interface

procedure RunHelloMain;

implementation

procedure RunHelloMain;
begin
  WriteLn('HelloMain');
end;

end.
